// Inputs that convert, but most likely not as their writer meant: each is warned of with its
// line, whatever the kernel, the blocks and the threads that cut it, and its bars are the
// same as ever.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "conversion/cutting/kernel.h"
#include "conversion/odd_lines.h"
#include "tests/support/scripted_host.h"
#include "tests/support/test_files.h"
#include "vellaro/conversion_run.h"
#include "vellaro/failure.h"
#include "vellaro/run_report.h"

namespace vellaro {
namespace {

using testing::read_file;
using testing::write_file;

std::string repeated(const std::string& line, int times) {
    std::string text;
    for (int i = 0; i < times; ++i) text += line;
    return text;
}

const std::string quoted_header = "\"Date\",\"Close\",\"Vol\"\r\n";
const std::string quoted_line = "\"20240102 09:30:00\",\"16.25\",\"100\"\r\n";  // 35 bytes
const std::string ticker_header = "ticker\tx\r\n";
const std::string ticker_line = "A\tD\t0001\t1,5\t2\r\n";  // 16 bytes
const std::string ticker_out = "ticker\tdate----\ttime--\topen\thigh\tlow\tclose\tvol\r\n";
// Ten lines before the odd one, which is line 12, and five after it.
const std::string quoted_before = quoted_header + repeated(quoted_line, 10);
const std::string quoted_after = repeated(quoted_line, 5);
const std::string ticker_before = ticker_header + repeated(ticker_line, 10);
const std::string ticker_after = repeated(ticker_line, 5);

const char* const advice = "CONSIGLIO";

struct OddCase {
    const char* name;
    std::string input;
    std::vector<std::string> warnings;
    std::string output;
};

const OddCase odd_cases[] = {
    {"CleanLinesWithZerosAndAnUnquotedVolume",
     quoted_header + repeated("\"20240102 00:00:00\",\"0.0\",100\r\n", 20),
     {},
     quoted_header + "\"20240102 00:00:00\",\"0.0000\",\"0.0000\",\"0.0000\",\"0.0000\"\r\n"},
    // The header's CR LF, then lines ending with LF alone: one data line, one tick.
    {"QuotedLinesEndingWithLfAlone",
     quoted_header + repeated("\"20240102 09:30:00\",\"16.25\",\"100\"\n", 20),
     {"un LF senza CR, alla riga 2, non termina la riga, e quel che lo segue si legge come parte "
      "di essa: CONSIGLIO"},
     quoted_header + "\"20240102 09:30:00\",\"16.2500\",\"16.2500\",\"16.2500\",\"16.2500\"\r\n"},
    // Line 12 takes the line after it in, and so does line 17.
    {"OneLineEndingWithLfAlone",
     quoted_before + "\"20240102 09:30:00\",\"2\",\"100\"\n" + quoted_after +
         "\"20240102 09:30:00\",\"3\",\"100\"\n" + quoted_after,
     {"un LF senza CR, in 2 righe, la prima alla riga 12, non termina la riga, e quel che lo "
      "segue si legge come parte di essa: CONSIGLIO"},
     quoted_header + "\"20240102 09:30:00\",\"16.2500\",\"2.0000\",\"16.2500\",\"16.2500\"\r\n"},
    // A LF at the start of a line is one too; the name it starts is another.
    {"TickerLineStartingWithLf",
     ticker_before + "\nA\tD\t0001\t3\t2\r\n" + ticker_after,
     {"più di un nome nel file: 'A' e, dalla riga 12, '\\nA': le loro quotazioni si mescolano "
      "nelle stesse barre; mettere ogni nome in un file a sé",
      "un LF senza CR, alla riga 12, non termina la riga, e quel che lo segue si legge come parte "
      "di essa: CONSIGLIO"},
     ticker_out + "A\tD\t000100\t1,5000\t3,0000\t1,5000\t1,5000\t32\r\n"},
    // The price's comma ends its field: "16 is read as 1.
    {"QuotedPriceWithADecimalComma",
     quoted_before + "\"20240102 09:30:00\",\"16,25\",\"100\"\r\n" + quoted_after,
     {"un prezzo senza virgolette, o con la virgola decimale, alla riga 12: se ne legge il testo "
      "senza il primo e l'ultimo carattere"},
     quoted_header + "\"20240102 09:30:00\",\"16.2500\",\"1.0000\",\"16.2500\",\"16.2500\"\r\n"},
    {"QuotedPriceWithoutQuotes",
     quoted_before + "\"20240102 09:30:00\",16.2525,\"100\"\r\n" + quoted_after +
         "\"20240102 09:30:00\",17.5,\"100\"\r\n",
     {"un prezzo senza virgolette, o con la virgola decimale, in 2 righe, la prima alla riga 12: "
      "se ne legge il testo senza il primo e l'ultimo carattere"},
     quoted_header + "\"20240102 09:30:00\",\"16.2500\",\"6.2520\",\"7.0000\",\"16.2500\"\r\n"},
    {"PriceThatIsTheSeparatorAlone",
     ticker_before + "A\tD\t0001\t,\t2\r\n" + ticker_after,
     {"un prezzo senza cifre alla riga 12: vale 0"},
     ticker_out + "A\tD\t000100\t1,5000\t1,5000\t0,0000\t1,5000\t32\r\n"},
    {"QuotedPriceThatIsTheSeparatorAlone",
     quoted_before + "\"20240102 09:30:00\",\"-.\",\"100\"\r\n" + quoted_after,
     {"un prezzo senza cifre alla riga 12: vale 0"},
     quoted_header + "\"20240102 09:30:00\",\"16.2500\",\"0.0000\",\"16.2500\",\"16.2500\"\r\n"},
    // Read as 00:00, the time goes back too.
    {"TimeWithoutDigits",
     ticker_before + "A\tD\tab:c\t2\t2\r\n" + ticker_after,
     {"l'ora torna indietro 1 volta, la prima alla riga 12: le quotazioni non sono in ordine di "
      "tempo",
      "un orario senza cifre alla riga 12: vale 00:00"},
     ticker_out + "A\tD\t000100\t1,5000\t2,0000\t1,5000\t1,5000\t32\r\n"},
    {"QuotedStampWithoutATime",
     quoted_header + "\"20240102\",\"16.25\",\"100\"\r\n" +
         repeated("\"20240102 00:01:00\",\"16.25\",\"100\"\r\n", 10),
     {"un orario senza cifre alla riga 2: vale 00:00"},
     quoted_header + "\"20240102 00:01:00\",\"16.2500\",\"16.2500\",\"16.2500\",\"16.2500\"\r\n"},
    // Bars start from the first tick and their ends advance by one period a bar: after the
    // gap, each bar is stamped hours before its tick.
    {"GapInTheTicks",
     ticker_header + "A\tD\t0900\t1\t1\r\nA\tD\t1000\t2\t1\r\nA\tD\t1006\t3\t1\r\n" +
         "A\tD\t1012\t4\t1\r\nA\tD\t1200\t5\t1\r\n",
     {"la quotazione delle 10:00 alla riga 3 viene 55 minuti dopo la fine della barra delle "
      "09:05, più di un periodo: le barre che seguono portano orari anteriori a quelli delle loro "
      "quotazioni; per barre all'ora delle quotazioni, convertire a parte le quotazioni da quella "
      "riga in poi"},
     ticker_out + "A\tD\t090500\t1,0000\t1,0000\t1,0000\t1,0000\t1\r\n" +
         "A\tD\t091000\t2,0000\t2,0000\t2,0000\t2,0000\t1\r\n" +
         "A\tD\t091500\t3,0000\t3,0000\t3,0000\t3,0000\t1\r\n" +
         "A\tD\t092000\t4,0000\t4,0000\t4,0000\t4,0000\t1\r\n" +
         "A\tD\t120000\t5,0000\t5,0000\t5,0000\t5,0000\t1\r\n"},
    // A gap of one period is none: the bar that 09:40 starts ends at 09:40.
    {"GapOfOnePeriod",
     ticker_header + "A\tD\t0930\t1\t1\r\nA\tD\t0934\t2\t1\r\nA\tD\t0940\t3\t1\r\n",
     {},
     ticker_out + "A\tD\t093500\t1,0000\t2,0000\t1,0000\t2,0000\t2\r\n" +
         "A\tD\t094000\t3,0000\t3,0000\t3,0000\t3,0000\t1\r\n"},
    // The second name is a longer one, with a byte that would drive a terminal. Lines of 64
    // bytes: in blocks of 64, it starts a block.
    {"TwoNames",
     ticker_header + repeated("A\tD\t0001\t1,5\t" + std::string(48, '0') + "2\r\n", 10) +
         "AB\x1B\tD\t0001\t3\t" + std::string(47, '0') + "2\r\n" +
         repeated("A\tD\t0001\t1,5\t" + std::string(48, '0') + "2\r\n", 5),
     {"più di un nome nel file: 'A' e, dalla riga 12, 'AB\\x1B': le loro quotazioni si "
      "mescolano nelle stesse barre; mettere ogni nome in un file a sé"},
     ticker_out + "A\tD\t000100\t1,5000\t3,0000\t1,5000\t1,5000\t32\r\n"},
    {"TwoNamesFromTheSecondLine",
     ticker_header + "B\tD\t0001\t3\t2\r\n" + repeated(ticker_line, 15),
     {"più di un nome nel file: 'B' e, dalla riga 3, 'A': le loro quotazioni si mescolano "
      "nelle stesse barre; mettere ogni nome in un file a sé"},
     ticker_out + "A\tD\t000100\t3,0000\t3,0000\t1,5000\t1,5000\t32\r\n"},
    // The hour is "0:", read as 0; the minute "01".
    {"TimeWithAColon",
     ticker_before + "A\tD\t0:01\t3\t2\r\n" + ticker_after,
     {"un orario che non comincia con quattro cifre (HHMM) alla riga 12: si legge 00:01; "
      "scrivere ore e minuti con due cifre ciascuno, senza separatori (0930)"},
     ticker_out + "A\tD\t000100\t1,5000\t3,0000\t1,5000\t1,5000\t32\r\n"},
    // As a spreadsheet writes them: the minute is ":0".
    {"TimesWithSeconds",
     ticker_header + "A\tD\t09:00:23\t1\t1\r\nA\tD\t09:01:15\t2\t1\r\nA\tD\t0903\t3\t1\r\n",
     {"un orario che non comincia con quattro cifre (HHMM) in 2 righe, la prima alla riga 2: il "
      "primo si legge 09:00; scrivere ore e minuti con due cifre ciascuno, senza separatori "
      "(0930)"},
     ticker_out + "A\tD\t090300\t1,0000\t3,0000\t1,0000\t3,0000\t3\r\n"},
    // The hour is "9:" and the minute "0:": 00:00, as the lines around it.
    {"QuotedTimeOfOneHourDigit",
     quoted_header + repeated("\"20240102 00:00:00\",\"16.25\",\"100\"\r\n", 10) +
         "\"20240102 9:30:00\",\"2\",\"100\"\r\n" +
         repeated("\"20240102 00:00:00\",\"16.25\",\"100\"\r\n", 5),
     {"un orario senza due cifre per l'ora e due per i minuti (HH:MM) alla riga 12: si legge "
      "00:00; scrivere gli orari come 09:30:00"},
     quoted_header + "\"20240102 00:00:00\",\"16.2500\",\"2.0000\",\"16.2500\",\"16.2500\"\r\n"},
    // 5 lines of 16 bytes and 3 more follow the Ctrl-Z.
    {"CtrlZBeforeTheEnd",
     ticker_before + "A\tD\t0001\t3\t2\x1A\r\n" + ticker_after + "abc",
     {"un Ctrl-Z dopo la riga 12 termina il file: i 85 byte che lo seguono non sono stati letti"},
     ticker_out + "A\tD\t000100\t1,5000\t3,0000\t1,5000\t3,0000\t22\r\n"},
    {"CtrlZAtTheEnd",
     ticker_before + "\x1A",
     {},
     ticker_out + "A\tD\t000100\t1,5000\t1,5000\t1,5000\t1,5000\t20\r\n"},
};

void PrintTo(const OddCase& c, std::ostream* out) {
    *out << c.name;
}

class OddLines : public ::testing::TestWithParam<OddCase> {
  protected:
    void SetUp() override {
        host.input = dir.file("in.txt");
        host.output = dir.file("out.tx2");
    }

    testing::TempDir dir;
    testing::ScriptedHost host;
    std::uint8_t layout_code = 0;
};

TEST_P(OddLines, AreWarnedOfWithTheirLineAndConvertAsEver) {
    const OddCase& c = GetParam();
    write_file(host.input, c.input);
    for (const CuttingKernel* kernel : supported_kernels()) {
        for (std::size_t block : {64u, 4096u, 0u}) {
            for (unsigned cutters : {0u, 3u}) {
                SCOPED_TRACE(std::string(kernel->name) + ", block " + std::to_string(block) +
                             ", cutters " + std::to_string(cutters));
                RunOptions options;
                options.kernel = kernel;
                options.block_size = block;
                options.serial_blocks = 1;
                options.cutters = cutters;
                RunBuffers buffers;
                RunReport report;
                run_conversion(host, layout_code, buffers, options, &report);
                EXPECT_EQ(warning_lines(report, advice), c.warnings);
                EXPECT_EQ(read_file(host.output), c.output);
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Inputs, OddLines, ::testing::ValuesIn(odd_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// Read with every LF a line end, the lines are those of a CR LF file: nothing is odd.
TEST_F(OddLines, LinesEndingWithLfReadAsLineEndsAreNotOdd) {
    write_file(host.input,
               quoted_header + repeated("\"20240102 09:30:00\",\"16.25\",\"100\"\n", 20));
    RunOptions options;
    options.lone_lf_ends_line = true;
    RunBuffers buffers;
    RunReport report;
    run_conversion(host, layout_code, buffers, options, &report);
    EXPECT_EQ(warning_lines(report, advice), std::vector<std::string>{});
    EXPECT_EQ(report.lines_read, 21u);
}

// The look at a block's bytes finds each byte that may make its line odd wherever it lies,
// the byte before it read from its right place, whatever the steps it takes.
TEST(OddBytes, AreFoundWhereverTheyLieWhateverTheSteps) {
    struct Case {
        const char* what;
        std::string bytes;
        bool odd_when_tabbed;
        bool odd_when_quoted;
    };
    const Case cases[] = {
        {"a LF alone", "\n", true, true},
        {"a CR LF", "\r\n", false, false},
        {"a LF after a CR LF", "\r\n\n", true, true},
        {"a CR alone", "\r", false, false},
        {"a comma after a quote", "\",", false, false},
        {"a comma after a digit", "6,", false, true},
        {"a comma after a CR", "\r,", false, true},
    };
    for (const Case& c : cases) {
        for (std::size_t at = 0; at < 140; ++at) {
            const std::string text = std::string(at, 'x') + c.bytes + std::string(150 - at, 'x');
            for (ByteSteps steps : {ByteSteps::best, ByteSteps::narrow, ByteSteps::single}) {
                SCOPED_TRACE(std::string(c.what) + " at " + std::to_string(at) + ", steps " +
                             std::to_string(static_cast<int>(steps)));
                EXPECT_EQ(may_hold_odd_bytes(text, false, steps), c.odd_when_tabbed);
                EXPECT_EQ(may_hold_odd_bytes(text, true, steps), c.odd_when_quoted);
            }
        }
    }
    // The first byte has none before it: a comma there follows no quote.
    EXPECT_TRUE(may_hold_odd_bytes(",x", true));
    EXPECT_TRUE(may_hold_odd_bytes("\nx", false));
}

// An input that another program cuts short while it is read fails the run, which then leaves
// a whole output it replaces as it was. The input is cut once its first line is read, with
// most of it still to be read, in turn or at offsets.
TEST(ShrunkInput, FailsAndLeavesTheOutputItWouldReplace) {
#ifdef _WIN32
    GTEST_SKIP() << "Windows refuses another writer to an open input";
#endif
    struct CuttingHost : testing::ScriptedHost {
        int period_minutes() override {
            std::filesystem::resize_file(input, ticker_before.size());
            return period;
        }
    };
    testing::TempDir dir;
    CuttingHost host;
    host.input = dir.file("in.txt");
    host.output = dir.file("out.tx2");
    for (std::size_t block : {64u, 256u}) {
        for (unsigned cutters : {0u, 3u}) {
            SCOPED_TRACE("block " + std::to_string(block) + ", cutters " + std::to_string(cutters));
            write_file(host.input, ticker_before + repeated(ticker_line, 200));
            write_file(host.output, "OLD");
            RunOptions options;
            options.placement = OutputPlacement::whole;
            options.block_size = block;
            options.serial_blocks = 1;
            options.cutters = cutters;
            RunBuffers buffers;
            RunReport report;
            std::uint8_t layout_code = 0;
            try {
                run_conversion(host, layout_code, buffers, options, &report);
                ADD_FAILURE() << "the run did not fail";
            } catch (const Failure& failure) {
                EXPECT_EQ(failure.message(),
                          "Il file di ingresso si è accorciato mentre veniva letto");
                EXPECT_EQ(failure.line(), 0u);
            }
            EXPECT_EQ(read_file(host.output), "OLD");
        }
    }
}

}  // namespace
}  // namespace vellaro
