#include "cli/command.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "conversion/cutting/kernel.h"
#include "tests/support/test_files.h"
#include "vellaro/decimal_separator.h"
#include "vellaro_version.h"

namespace vellaro::cli {
namespace {

using testing::read_file;
using testing::write_file;

const std::string ticker_input =
    "ticker\tx\r\nABC\tD1\t0930\t10\t100\r\nABC\tD1\t0933\t11\t100\r\nABC\tD1\t0940\t12\t100\r\n";
const std::string ticker_header = "ticker\tdate----\ttime--\topen\thigh\tlow\tclose\tvol\r\n";

class Command : public ::testing::Test {
  protected:
    int run(std::vector<std::string> arguments, std::string answers = "", bool interactive = false,
            const char* kernel = nullptr) {
        out.str("");
        err.str("");
        std::istringstream in(answers);
        Console console{out, err, in, interactive};
        return run_command(arguments, console, kernel);
    }
    std::string input(const std::string& name, const std::string& bytes = ticker_input) {
        std::string path = dir.file(name);
        write_file(path, bytes);
        return path;
    }
    static std::size_t lines(const std::string& text) {
        return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
    }

    testing::TempDir dir;
    std::ostringstream out;
    std::ostringstream err;
};

TEST_F(Command, ConvertsEachInputToItsTx2NameAndPrintsNothing) {
    std::string a = input("a.txt");
    std::string b = input("b.quotes.csv");
    EXPECT_EQ(run({a, b}), 0);
    EXPECT_EQ(out.str(), "");
    EXPECT_EQ(err.str(), "");
    for (const char* name : {"a.tx2", "b.quotes.tx2"}) {
        std::string written = read_file(dir.file(name));
        EXPECT_EQ(written.substr(0, ticker_header.size()), ticker_header) << name;
        EXPECT_EQ(lines(written), 3u) << name;  // header, one finished bar, the last bar
    }
}

// The time stamp of each bar line: its third field.
std::vector<std::string> bar_stamps(const std::string& output) {
    std::vector<std::string> stamps;
    std::istringstream lines(output);
    std::string line;
    std::getline(lines, line);  // the header
    while (std::getline(lines, line)) {
        std::size_t time = line.find('\t', line.find('\t') + 1) + 1;
        stamps.push_back(line.substr(time, line.find('\t', time) - time));
    }
    return stamps;
}

// The bars' ends give the period: with ticks at 09:30, 09:33 and 10:45, one minute makes
// bars ending 09:31 and 09:32, an hour a bar ending 10:30; the last bar has 10:45.
TEST_F(Command, OptionsSetPeriodLastBarAndOutput) {
    std::string in = input("in.txt",
                           "ticker\tx\r\nABC\tD1\t0930\t10\t1\r\n"
                           "ABC\tD1\t0933\t11\t1\r\nABC\tD1\t1045\t12\t1\r\n");
    using Stamps = std::vector<std::string>;
    struct Case {
        std::vector<std::string> options;
        Stamps stamps;
    };
    const Case cases[] = {
        {{}, {"093500", "104500"}},
        {{"--no-last-bar"}, {"093500"}},
        {{"--no-last-bar", "--last-bar"}, {"093500", "104500"}},
        {{"-p", "1"}, {"093100", "093200", "104500"}},
        {{"-p1"}, {"093100", "093200", "104500"}},
        {{"--period", "1"}, {"093100", "093200", "104500"}},
        {{"--period=1", "--no-last-bar"}, {"093100", "093200"}},
        {{"-p", "60"}, {"103000", "104500"}},
        {{"-p", "2"}, {"093200", "093400", "104500"}},
    };
    std::string out_name = dir.file("chosen.out");
    for (const auto& c : cases) {
        std::vector<std::string> arguments = c.options;
        arguments.insert(arguments.end(), {"-y", "-o", out_name, in});
        EXPECT_EQ(run(arguments), 0) << err.str();
        EXPECT_EQ(bar_stamps(read_file(out_name)), c.stamps) << ::testing::PrintToString(c.options);
    }
    EXPECT_EQ(run({"--output=" + dir.file("other.out"), in}), 0);
    EXPECT_TRUE(std::filesystem::exists(dir.file("other.out")));
}

TEST_F(Command, UsageErrorsExitWithTwoAndConvertNothing) {
    std::string in = input("in.txt");
    const std::vector<std::string> cases[] = {
        {},
        {"-p", "0", in},
        {"-p", "-3", in},
        {"-p", "abc", in},
        {"-p", "5.5", in},
        {"--period=", in},
        {"-p"},
        {"--frobnicate", in},
        {"-o", dir.file("x"), in, in},
        {"-o"},
    };
    for (const auto& arguments : cases) {
        EXPECT_EQ(run(arguments), 2) << ::testing::PrintToString(arguments);
        EXPECT_TRUE(err.str().starts_with("vellaro-convert: ")) << err.str();
        EXPECT_NE(err.str().find("--help"), std::string::npos);
    }
    EXPECT_FALSE(std::filesystem::exists(dir.file("in.tx2")));
}

// VELLARO_KERNEL: each kernel this processor runs gives the same bytes; a name of none, or of
// one it cannot run, is a usage error that lists the kernels, and nothing is written.
TEST_F(Command, KernelSettingChoosesHowLinesAreCut) {
    std::string lines = "ticker\tx\r\n";
    for (int i = 0; i < 300; ++i) {
        lines += "ABC\tD1\t" + std::to_string(1000 + i % 30) + "\t1" + std::to_string(i % 7) +
                 ",25\t100\r\n";
    }
    const std::string in = input("in.txt", lines);
    ASSERT_EQ(run({"-y", in}), 0);
    const std::string expected = read_file(dir.file("in.tx2"));
    for (const CuttingKernel* kernel : supported_kernels()) {
        std::filesystem::remove(dir.file("in.tx2"));
        const std::string name(kernel->name);
        EXPECT_EQ(run({in}, "", false, name.c_str()), 0) << name << ": " << err.str();
        EXPECT_EQ(read_file(dir.file("in.tx2")), expected) << name;
    }
    std::filesystem::remove(dir.file("in.tx2"));
    EXPECT_EQ(run({in}, "", false, "fastest"), 2);
    EXPECT_EQ(err.str(),
              "vellaro-convert: VELLARO_KERNEL: nessun nucleo di taglio si chiama 'fastest'; i "
              "nuclei sono: line-by-line, scanner, avx2\n"
              "Usare 'vellaro-convert --help' per le istruzioni.\n");
    if (!kernel_named("scanner").supported()) return;
    for (const CuttingKernel& kernel : cutting_kernels()) {
        if (kernel.supported()) continue;
        EXPECT_EQ(run({in}, "", false, std::string(kernel.name).c_str()), 2);
        EXPECT_NE(err.str().find("questo processore non esegue"), std::string::npos) << err.str();
    }
    EXPECT_FALSE(std::filesystem::exists(dir.file("in.tx2")));
}

TEST_F(Command, HelpAndVersion) {
    EXPECT_EQ(run({"--help"}), 0);
    EXPECT_NE(out.str().find("Uso: vellaro-convert"), std::string::npos);
    EXPECT_EQ(run({"--version"}), 0);
    EXPECT_EQ(out.str(), "vellaro-convert " VELLARO_VERSION "\n");
}

TEST_F(Command, FailuresAreReportedOnePerInputAndTheRestStillConverted) {
    std::string good = input("good.txt");
    std::string bad = input("bad.txt", "something else\r\n");
    std::string missing = dir.file("missing.txt");
    std::string metastock = input("ms.txt", "<ticker>,<date>\r\n");
    EXPECT_EQ(run({bad, missing, good, metastock}), 1);
    EXPECT_EQ(err.str(), "vellaro-convert: " + bad + ": Il file non ha un formato accettabile.\n" +
                             "vellaro-convert: " + missing + ": File not found.\n" +
                             "vellaro-convert: " + metastock +
                             ": Il formato MetaStock ASCII non è supportato.\n");
    EXPECT_EQ(lines(read_file(dir.file("good.tx2"))), 3u);
    EXPECT_FALSE(std::filesystem::exists(dir.file("bad.tx2"))) << "a failed run left an output";
}

// An existing output is replaced only by a complete new one: a failed run leaves it as it
// was, and neither run leaves an unfinished file beside it.
TEST_F(Command, AnOutputIsReplacedOnlyByACompleteOne) {
    const std::string old_output = "an older output\r\n";
    const std::string out = dir.file("in.tx2");
    write_file(out, old_output);
    std::string in =
        input("in.txt", "ticker\tx\r\nABC\tD1\t0930\t10\t100\r\nABC\tD1\t0931\tx\t1\r\n");
    EXPECT_EQ(run({"-y", in}), 1);
    EXPECT_EQ(err.str(),
              "vellaro-convert: " + in + ": riga 3: 'x' is not a valid floating point value.\n");
    EXPECT_EQ(read_file(out), old_output);
    const auto entries = [&] {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
            names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    };
    EXPECT_EQ(entries(), (std::vector<std::string>{"in.tx2", "in.txt"}));
    input("in.txt");
    EXPECT_EQ(run({"-y", in}), 0);
    EXPECT_EQ(lines(read_file(out)), 3u);
    EXPECT_EQ(entries(), (std::vector<std::string>{"in.tx2", "in.txt"}));
}

// After "--" every argument is an input, even one that looks like an option.
// Inputs whose outputs differ in case alone write two outputs where the folder tells case
// apart, whether the outputs exist yet or not.
TEST_F(Command, OutputsApartByCaseAreTwoWhereTheFolderTellsThem) {
    const std::string upper = input("A.txt");
    const std::string lower = input("a.txt", ticker_input + "ABC\tD1\t0945\t13\t100\r\n");
    if (std::filesystem::exists(dir.file("A.TXT"))) GTEST_SKIP() << "this folder ignores case";
    for (const char* round : {"before the outputs exist", "once they do"}) {
        EXPECT_EQ(run({"-y", upper, lower}), 0) << round;
        EXPECT_EQ(err.str(), "") << round;
        EXPECT_EQ(lines(read_file(dir.file("A.tx2"))), 3u) << round;
        EXPECT_EQ(lines(read_file(dir.file("a.tx2"))), 4u) << round;
    }
}

TEST_F(Command, DoubleDashEndsTheOptions) {
    std::string in = input("in.txt");
    EXPECT_EQ(run({"-y", "--", in, "-p"}), 1);
    EXPECT_EQ(err.str(), "vellaro-convert: -p: File not found.\n");
    EXPECT_EQ(lines(read_file(dir.file("in.tx2"))), 3u);
}

// A bar lasts less than a day: longer periods are refused before anything is written.
TEST_F(Command, PeriodsOfADayOrMoreAreUsageErrors) {
    std::string in = input("in.txt");
    EXPECT_EQ(run({"-y", "-p", "1439", in}), 0);
    std::filesystem::remove(dir.file("in.tx2"));
    for (const char* period : {"1440", "2000", "4294967301", "99999999999999999999"}) {
        EXPECT_EQ(run({"-y", "-p", period, in}), 2);
        EXPECT_EQ(err.str(), std::string("vellaro-convert: periodo non valido: '") + period +
                                 "' (serve un numero intero di minuti da 1 a 1439)\n"
                                 "Usare 'vellaro-convert --help' per le istruzioni.\n");
        EXPECT_FALSE(std::filesystem::exists(dir.file("in.tx2"))) << period;
    }
}

// A command that would write over one of its own inputs, or write one output twice, is
// refused before anything is written, with one line that names both.
TEST_F(Command, ClashingNamesAreUsageErrorsAndNothingIsWritten) {
    struct Case {
        std::vector<std::string> arguments;  // names in the folder
        std::string message;                 // with the folder's path for {}
    };
    const Case cases[] = {
        {{"a.txt", "a.tx2"},
         "'{}a.tx2', il file di uscita di '{}a.txt', è anche il file di "
         "ingresso '{}a.tx2'"},
        {{"a.txt", "a.csv"},
         "'{}a.txt' e '{}a.csv' scriverebbero lo stesso file di uscita "
         "'{}a.tx2'"},
        {{"a.txt", "a.txt"},
         "'{}a.txt' e '{}a.txt' scriverebbero lo stesso file di uscita "
         "'{}a.tx2'"},
        {{"a.txt", "link.txt"},
         "'{}a.tx2', il file di uscita di '{}a.txt', è anche il file di "
         "ingresso '{}link.txt'"},
        {{"-o", "a.txt", "a.txt"},
         "'{}a.txt', il file di uscita di '{}a.txt', è anche il file "
         "di ingresso '{}a.txt'"},
        {{"-o", "sub/../a.csv", "a.csv"},
         "'{}sub/../a.csv', il file di uscita di '{}a.csv', è "
         "anche il file di ingresso '{}a.csv'"},
    };
    const std::string folder = dir.file("");
    auto in_folder = [&](std::string text) {
        for (std::size_t at; (at = text.find("{}")) != std::string::npos;)
            text.replace(at, 2, folder);
        return text;
    };
    input("a.txt");
    input("a.csv");
    input("a.tx2", "precious");
    std::filesystem::create_directory(dir.file("sub"));
    bool links = true;  // not on every Windows
    try {
        std::filesystem::create_symlink("a.tx2", dir.file("link.txt"));
    } catch (const std::filesystem::filesystem_error&) {
        links = false;
    }
    for (const Case& c : cases) {
        if (!links && c.message.find("link.txt") != std::string::npos) continue;
        std::vector<std::string> arguments{"-y"};
        for (const std::string& name : c.arguments) {
            arguments.push_back(name.starts_with('-') ? name : folder + name);
        }
        EXPECT_EQ(run(arguments), 2) << c.message;
        EXPECT_EQ(err.str(), "vellaro-convert: " + in_folder(c.message) +
                                 "\nUsare 'vellaro-convert --help' per le istruzioni.\n");
        EXPECT_EQ(read_file(dir.file("a.tx2")), "precious");
        EXPECT_FALSE(std::filesystem::exists(dir.file("a.csv.tx2")));
    }
}

// A hostile input cannot drive the terminal or flood it: its text is shown on one line,
// escaped and cut, in a failure as in a summary. Here a CR LF header is followed by lines
// that end with LF alone, so that the volume of the one data line runs to the file's end.
TEST_F(Command, AHostileInputIsShownOnOneLineWithoutControls) {
    std::string lf_lines = "100\n\x1B]0;owned\x07\x1B[2J";
    for (int i = 0; i < 1000; ++i) lf_lines += "ABC\tD1\t0931\t10\t100\n";
    const std::string in = input("lf.txt", "ticker\tx\r\nABC\tD1\t0930\t10\t" + lf_lines);
    EXPECT_EQ(run({"-y", in}), 1);
    EXPECT_EQ(err.str(), "vellaro-convert: " + in +
                             ": riga 2: '100\\n\\x1B]0;owned\\x07\\x1B[2JABC\\tD1\\t0931\\t10\\t100"
                             "\\nABC\\tD1\xE2\x80\xA6' is not a valid floating point value.\n");

    const std::string date = "\x1B[2J" + std::string(100, 'D');
    const std::string dated = input("dated.txt", "ticker\tx\r\nABC\t" + date + "\t0930\t10\t1\r\n");
    EXPECT_EQ(run({"-y", "-v", dated}), 0);
    const std::string shown = "\\x1B[2J" + std::string(53, 'D') + "\xE2\x80\xA6";
    EXPECT_NE(err.str().find("dal " + shown + " 09:30 al " + shown + " 09:30"), std::string::npos)
        << err.str();
    EXPECT_EQ(err.str().find('\x1B'), std::string::npos);
}

// Names with line ends or other control characters are shown on one line.
TEST_F(Command, FailureLinesShowEveryNameOnOneLine) {
#if defined(_WIN32)
    GTEST_SKIP() << "Windows names hold no control characters";
#endif
    const std::string in = input("two\nlines\t\x01.txt", "something else\r\n");
    EXPECT_EQ(run({"-y", in}), 1);
    EXPECT_EQ(err.str(), "vellaro-convert: " + dir.file("two\\nlines\\t\\x01.txt") +
                             ": Il file non ha un formato accettabile.\n");
}

TEST_F(Command, ExistingOutputNeedsYesOrAnAnswer) {
    std::string in = input("in.txt");
    std::string target = dir.file("in.tx2");
    write_file(target, "precious");

    EXPECT_EQ(run({in}), 1);
    EXPECT_EQ(read_file(target), "precious");
    EXPECT_NE(err.str().find("--yes"), std::string::npos);

    for (const char* answer : {"n\n", "\n", "no\n", "sure\n", "1\n", ""}) {
        EXPECT_EQ(run({in}, answer, true), 1) << answer;
        EXPECT_EQ(read_file(target), "precious");
        EXPECT_TRUE(err.str().starts_with("Il file " + target +
                                          " esiste già. Si desidera sovrascriverlo? [s/N] "));
    }
    // A console on Windows ends the answer with CR LF.
    for (const char* answer :
         {"s\n", "si\n", "S\xC3\xAC\n", "y\n", " YES \n", "Si", "s\r\n", "\ts\n"}) {
        write_file(target, "precious");
        EXPECT_EQ(run({in}, answer, true), 0) << answer;
        EXPECT_EQ(read_file(target).substr(0, ticker_header.size()), ticker_header);
    }
    // The standard input holds the quotes, not an answer: nothing is asked.
    write_file(target, "precious");
    EXPECT_EQ(run({"-o", target, "-"}, "s\n", true), 1);
    EXPECT_EQ(err.str(),
              "vellaro-convert: -: il file di uscita esiste già (usare --yes per "
              "sovrascriverlo)\n");
    EXPECT_EQ(read_file(target), "precious");
    write_file(target, "precious");
    EXPECT_EQ(run({"--yes", in}), 0);
    EXPECT_EQ(err.str(), "");
    EXPECT_EQ(read_file(target).substr(0, ticker_header.size()), ticker_header);
}

// Ticks of one name, a minute apart, from 09:00: `lines` of them, about 30 bytes each.
std::string minute_ticks(int lines, int price) {
    std::string text = "ticker\tx\r\n";
    for (int i = 0; i < lines; ++i) {
        const int minute = 9 * 60 + i % 600;
        text += "ABC\tD" + std::to_string(i / 600) + "\t" + std::to_string(minute / 600) +
                std::to_string(minute / 60 % 10) + std::to_string(minute % 60 / 10) +
                std::to_string(minute % 10) + "\t" + std::to_string(price + i % 7) + ",5\t" +
                std::to_string(i) + "\r\n";
    }
    return text;
}

// Inputs of every kind in one command: small ones, which may go side by side, among
// failures, names that meet (two inputs with one output, an output that is a later input),
// an input too large to share the cores and an existing output.
std::vector<std::string> make_batch(testing::TempDir& dir) {
    std::filesystem::remove_all(dir.path());
    std::filesystem::create_directories(dir.path() / "folder.txt");
    const std::pair<const char*, std::string> files[] = {
        {"bad.txt", "something else\r\n"},
        {"ms.txt", "<ticker>,<date>\r\n"},
        {"c.txt", minute_ticks(50, 10)},
        {"e.csv", minute_ticks(60, 20)},
        {"d.txt", minute_ticks(70, 30)},
        {"d.tx2", minute_ticks(80, 40)},
        {"large.txt", minute_ticks(40'000, 50)},  // over 1 MB
        {"kept.txt", minute_ticks(30, 60)},
        {"kept.tx2", "old"},
        {"quoted.txt", "\"Date\",\"Price\"\r\n\"D1234567 10:05:00\",\"7.25\",\"100\"\r\n"},
        {"late.txt", minute_ticks(90, 70).append("ABC\tD1\t1200\t1.5\t1\r\n")},
    };
    std::vector<std::string> inputs;
    for (int i = 0; i < 12; ++i) {
        inputs.push_back(dir.file("small" + std::to_string(i) + ".txt"));
        write_file(inputs.back(), minute_ticks(100 + 37 * i, i));
    }
    for (const auto& [name, bytes] : files) {
        write_file(dir.file(name), bytes);
        // d.tx2 and kept.tx2 are outputs of other inputs: converted, they would clash.
        if (std::string_view(name).ends_with(".tx2")) continue;
        inputs.insert(inputs.begin() + static_cast<long>(inputs.size() * 2 / 3), dir.file(name));
    }
    inputs.insert(inputs.begin() + 5, dir.file("missing.txt"));
    inputs.insert(inputs.begin() + 9, dir.file("folder.txt"));
    return inputs;
}

std::vector<std::pair<std::string, std::string>> folder_contents(const testing::TempDir& dir) {
    std::vector<std::pair<std::string, std::string>> contents;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        const std::string name = entry.path().filename().string();
        contents.emplace_back(name,
                              entry.is_regular_file() ? read_file(entry.path().string()) : "");
    }
    std::sort(contents.begin(), contents.end());
    return contents;
}

// One command with many inputs leaves every file and message as converting the inputs one
// command each, in order, does.
TEST_F(Command, ManyInputsEndAsEachConvertedInItsTurn) {
    for (const bool interactive : {false, true}) {
        std::vector<std::string> inputs = make_batch(dir);
        std::string messages;
        bool all = true;
        for (const std::string& in : inputs) {
            all = run({"-y", in}, "", interactive) == 0 && all;
            messages += err.str();
        }
        ASSERT_FALSE(all);
        const auto expected = folder_contents(dir);

        inputs = make_batch(dir);
        inputs.insert(inputs.begin(), "-y");
        set_decimal_separator('#');
        EXPECT_EQ(run(inputs, "", interactive), 1);
        EXPECT_EQ(decimal_separator(), '#');
        EXPECT_EQ(err.str(), messages);
        EXPECT_TRUE(folder_contents(dir) == expected) << "interactive " << interactive;
    }
}

}  // namespace
}  // namespace vellaro::cli
