// What vellaro-convert tells of an input that converts, but most likely not as its user
// means: one line each on standard error, with the exit status and the output as they are.

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "cli/command.h"
#include "tests/support/regex.h"
#include "tests/support/test_files.h"

namespace vellaro::cli {
namespace {

using testing::read_file;
using testing::write_file;

const std::string header = "ticker\tdate----\ttime--\topen\thigh\tlow\tclose\tvol\r\n";

const char* const lone_lf =
    "le righe finiscono con LF senza CR, e il file si legge come una riga sola: convertirlo "
    "con --lf, che legge anche un LF da solo come fine riga";
const char* const empty_bar =
    "è stata scritta una barra senza quotazioni: i suoi prezzi valgono -1";

class Warnings : public ::testing::Test {
  protected:
    // Converts `bytes` as in.txt; gives the exit status.
    int run(const std::string& bytes, std::vector<std::string> options = {}) {
        write_file(input, bytes);
        options.insert(options.begin(), "-y");
        options.push_back(input);
        err.str("");
        std::ostringstream out;
        std::istringstream in;
        Console console{out, err, in, false};
        return run_command(options, console);
    }
    // The warnings shown, without "vellaro-convert: NAME: avviso: ".
    std::vector<std::string> warnings() const {
        std::vector<std::string> lines;
        std::istringstream shown(err.str());
        const std::string prefix = "vellaro-convert: " + input + ": avviso: ";
        for (std::string line; std::getline(shown, line);) {
            EXPECT_EQ(line.substr(0, prefix.size()), prefix);
            lines.push_back(line.substr(prefix.size()));
        }
        return lines;
    }

    testing::TempDir dir;
    const std::string input = dir.file("in.txt");
    const std::string output = dir.file("in.tx2");
    std::ostringstream err;
};

struct WarningCase {
    const char* name;
    std::string input;
    std::vector<std::string> options;
    std::vector<std::string> warnings;
    std::string output;  // as written, warned of or not
};

const WarningCase warning_cases[] = {
    {"InOrderOnOneDay",
     "ticker\tx\r\nA\tD1\t0930\t1\t1\r\nA\tD1\t0936\t2\t1\r\n",
     {},
     {},
     header + "A\tD1\t093500\t1,0000\t1,0000\t1,0000\t1,0000\t1\r\n" +
         "A\tD1\t093600\t2,0000\t2,0000\t2,0000\t2,0000\t1\r\n"},
    // Read as one first line: the header, then the last bar with nothing in it.
    {"LinesEndingWithLfAlone",
     "ticker\tx\nA\tD1\t0930\t1\t1\nA\tD1\t0936\t2\t1\n",
     {},
     {lone_lf, empty_bar},
     header + "\t\t093000\t-1,0000\t-1,0000\t-1,0000\t-1,0000\t0\r\n"},
    {"LinesEndingWithLfAloneReadWithLf",
     "ticker\tx\nA\tD1\t0930\t1\t1\nA\tD1\t0936\t2\t1\n",
     {"--lf"},
     {},
     header + "A\tD1\t093500\t1,0000\t1,0000\t1,0000\t1,0000\t1\r\n" +
         "A\tD1\t093600\t2,0000\t2,0000\t2,0000\t2,0000\t1\r\n"},
    // The dates change twice and the times never go back: they all fold into one bar.
    {"SeveralDates",
     "ticker\tx\r\nA\tD1\t0930\t1\t1\r\nA\tD2\t0931\t2\t1\r\nA\tD2\t0932\t3\t1\r\n"
     "A\tD3\t0933\t3\t1\r\n",
     {"--no-last-bar"},
     {"le quotazioni hanno più di una data (la data cambia 2 volte): le barre si formano per "
      "ora del giorno, senza distinguere i giorni"},
     header},
    {"TimesGoingBackwards",
     "ticker\tx\r\nA\tD\t0930\t1\t1\r\nA\tD\t0940\t2\t1\r\nA\tD\t0935\t3\t1\r\n"
     "A\tD\t0950\t4\t1\r\nA\tD\t0931\t5\t1\r\n",
     {"--no-last-bar", "-p", "30"},
     {"l'ora torna indietro 2 volte, la prima alla riga 4: le quotazioni non sono in ordine di "
      "tempo"},
     header},
    {"ABarWithNoTick",
     "ticker\tx\r\n",
     {},
     {empty_bar},
     header + "\t\t093000\t-1,0000\t-1,0000\t-1,0000\t-1,0000\t0\r\n"},
    {"NoBarWithNoTick", "ticker\tx\r\n", {"--no-last-bar"}, {}, header},
    // The header's CR LF ends the first line, then all the rest is one data line.
    {"QuotedLinesEndingWithLfAloneAfterACrLfHeader",
     "\"Date\",\"Close\"\r\n\"20240102 09:30:00\",\"16.25\",\"1\"\n"
     "\"20240102 09:41:00\",\"16.30\",\"1\"\n",
     {},
     {"un LF senza CR, alla riga 2, non termina la riga, e quel che lo segue si legge come parte "
      "di essa: convertirlo con --lf, che legge anche un LF da solo come fine riga"},
     "\"Date\",\"Close\"\r\n"
     "\"20240102 09:30:00\",\"16.2500\",\"16.2500\",\"16.2500\",\"16.2500\"\r\n"},
    {"QuotedPricesWithADecimalCommaAndWithoutQuotes",
     "\"Date\",\"Close\"\r\n\"20240102 09:30:00\",\"16,25\",\"1\"\r\n"
     "\"20240102 09:31:00\",16.2525,\"1\"\r\n",
     {},
     {"un prezzo senza virgolette, o con la virgola decimale, in 2 righe, la prima alla riga 2: "
      "se ne legge il testo senza il primo e l'ultimo carattere"},
     "\"Date\",\"Close\"\r\n"
     "\"20240102 09:31:00\",\"6.2520\",\"1.0000\",\"6.2520\",\"1.0000\"\r\n"},
    {"PriceAndTimeWithoutDigits",
     "ticker\tx\r\nA\tD\t\t1\t1\r\nA\tD\t0001\t,\t1\r\n",
     {},
     {"un prezzo senza cifre alla riga 3: vale 0", "un orario senza cifre alla riga 2: vale 00:00"},
     header + "A\tD\t000100\t1,0000\t1,0000\t0,0000\t0,0000\t2\r\n"},
    // 4 bytes follow the Ctrl-Z: the rest of its line, and its line end.
    {"CtrlZBeforeTheEnd",
     "ticker\tx\r\nA\tD1\t0930\t1\t1\x1A"
     "00\r\n",
     {},
     {"un Ctrl-Z dopo la riga 2 termina il file: i 4 byte che lo seguono non sono stati letti"},
     header + "A\tD1\t093000\t1,0000\t1,0000\t1,0000\t1,0000\t1\r\n"},
    // Two names mixed, a time as a spreadsheet writes it, and a gap of an hour.
    {"NamesTimesAndAGap",
     "ticker\tx\r\nENI\tD\t09:00:23\t1\t1\r\nFIAT\tD\t0901\t2\t1\r\nENI\tD\t1000\t3\t1\r\n",
     {},
     {"più di un nome nel file: 'ENI' e, dalla riga 3, 'FIAT': le loro quotazioni si mescolano "
      "nelle stesse barre; mettere ogni nome in un file a sé",
      "la quotazione delle 10:00 alla riga 4 viene 55 minuti dopo la fine della barra delle "
      "09:05, più di un periodo: le barre che seguono portano orari anteriori a quelli delle loro "
      "quotazioni; per barre all'ora delle quotazioni, convertire a parte le quotazioni da quella "
      "riga in poi",
      "un orario che non comincia con quattro cifre (HHMM) alla riga 2: si legge 09:00; scrivere "
      "ore e minuti con due cifre ciascuno, senza separatori (0930)"},
     header + "ENI\tD\t090500\t1,0000\t2,0000\t1,0000\t2,0000\t2\r\n" +
         "ENI\tD\t100000\t3,0000\t3,0000\t3,0000\t3,0000\t1\r\n"},
    {"QuietSaysNothing",
     "ticker\tx\nA\tD1\t0930\t1\t1\nA\tD1\t0936\t2\t1\n",
     {"-q"},
     {},
     header + "\t\t093000\t-1,0000\t-1,0000\t-1,0000\t-1,0000\t0\r\n"},
};

void PrintTo(const WarningCase& c, std::ostream* out) {
    *out << c.name;
}

class WarningTable : public Warnings, public ::testing::WithParamInterface<WarningCase> {};

TEST_P(WarningTable, TellsOneLineEachAndConvertsAsEver) {
    const WarningCase& c = GetParam();
    EXPECT_EQ(run(c.input, c.options), 0);
    EXPECT_EQ(warnings(), c.warnings);
    EXPECT_EQ(read_file(output), c.output);
}

INSTANTIATE_TEST_SUITE_P(Command, WarningTable, ::testing::ValuesIn(warning_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// With --lf, lines are counted as in the CR LF copy: the bad line is named by its number.
TEST_F(Warnings, LinesReadWithLfAreCountedForAFailure) {
    EXPECT_EQ(run("ticker\tx\nA\tD\t0930\t1\t1\n\nA\tD\t0931\t2\t1\n", {"--lf"}), 1);
    EXPECT_EQ(err.str(),
              "vellaro-convert: " + input + ": riga 3: '' is not a valid floating point value.\n");
}

// The text after "vellaro-convert: NAME: " of the one line shown, or "" when that is not
// what was shown.
std::string said_of(const std::string& shown, const std::string& name) {
    const std::string prefix = "vellaro-convert: " + name + ": ";
    if (!shown.starts_with(prefix) || !shown.ends_with('\n')) return "";
    return shown.substr(prefix.size(), shown.size() - prefix.size() - 1);
}

// -v tells, per input, what was read and written, and from when to when.
TEST_F(Warnings, VerboseSummarisesEachInput) {
    EXPECT_EQ(run("ticker\tx\r\nA\t20240102\t0930\t1\t1\r\nA\t20240102\t1741\t2\t1\r\n",
                  {"-v", "-p", "480"}),
              0);
    const std::regex summary(
        "3 righe lette, 2 barre scritte, dal 20240102 09:30 al 20240102 17:41, in [0-9]+,[0-9]{3} "
        "s");
    EXPECT_TRUE(std::regex_match(said_of(err.str(), input), summary)) << err.str();
    EXPECT_EQ(run("ticker\tx\r\n", {"-v", "--no-last-bar"}), 0);
    const std::regex nothing("1 riga letta, 0 barre scritte, nessuna quotazione, in [0-9,]+ s");
    EXPECT_TRUE(std::regex_match(said_of(err.str(), input), nothing)) << err.str();
}

}  // namespace
}  // namespace vellaro::cli
