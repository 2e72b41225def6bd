#include <sys/wait.h>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/support/test_files.h"

namespace {

using vellaro::testing::read_file;
using vellaro::testing::write_file;

const std::string ticker_input = "ticker\tx\r\nABC\tD1\t0930\t10\t100\r\nABC\tD1\t0940\t11\t7\r\n";
const std::string ticker_output =
    "ticker\tdate----\ttime--\topen\thigh\tlow\tclose\tvol\r\n"
    "ABC\tD1\t093500\t10,0000\t10,0000\t10,0000\t10,0000\t100\r\n"
    "ABC\tD1\t094000\t11,0000\t11,0000\t11,0000\t11,0000\t7\r\n";

// Runs the command line through the shell; gives the exit status.
int shell(const std::string& command) {
    int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string in_quotes(const std::string& path) {
    return "'" + path + "'";
}

TEST(CommandProcess, DashNamesStandardInputAndOutput) {
    vellaro::testing::TempDir dir;
    std::string in = dir.file("in.txt");
    std::string out = dir.file("out.txt");
    write_file(in, ticker_input);
    const std::string program = VELLARO_CONVERT;

    EXPECT_EQ(shell(program + " - < " + in_quotes(in) + " > " + in_quotes(out)), 0);
    EXPECT_EQ(read_file(out), ticker_output);

    EXPECT_EQ(shell(program + " -o - " + in_quotes(in) + " > " + in_quotes(out)), 0);
    EXPECT_EQ(read_file(out), ticker_output);

    // Appending to the standard output keeps what was there.
    write_file(out, "before\r\n");
    EXPECT_EQ(shell(program + " -o - " + in_quotes(in) + " >> " + in_quotes(out)), 0);
    EXPECT_EQ(read_file(out), "before\r\n" + ticker_output);
}

// What the command could not write it reports, with status 1: an output past the limit on
// file sizes (not a death by SIGXFSZ), and help or version on a full or closed output.
TEST(CommandProcess, UnwritableOutputsAreReported) {
    vellaro::testing::TempDir dir;
    const std::string in = dir.file("in.txt");
    std::string lines = "ticker\tx\r\n";
    for (int minute = 0; minute < 600; ++minute) {
        char line[64];
        std::snprintf(line, sizeof line, "ABC\tD1\t%02d%02d\t10\t100\r\n", minute / 60 % 24,
                      minute % 60);
        lines += line;
    }
    write_file(in, lines);
    const std::string program = VELLARO_CONVERT;
    const std::string errors = in_quotes(dir.file("errors.txt"));
    EXPECT_EQ(shell("ulimit -f 10; " + program + " -y -p 1 " + in_quotes(in) + " 2>" + errors), 1);
    EXPECT_EQ(read_file(dir.file("errors.txt")),
              "vellaro-convert: " + dir.file("in.tx2") + ": I/O error 223.\n");
    for (const char* asked : {"--help >/dev/full", "--version >/dev/full", "--help >&-"}) {
        EXPECT_EQ(shell(program + " " + asked + " 2>" + errors), 1) << asked;
        EXPECT_EQ(read_file(dir.file("errors.txt")),
                  "vellaro-convert: impossibile scrivere sull'uscita standard\n")
            << asked;
    }
}

TEST(CommandProcess, ExitStatusAndClosedPipe) {
    vellaro::testing::TempDir dir;
    std::string in = dir.file("in.txt");
    write_file(in, ticker_input);
    const std::string program = VELLARO_CONVERT;
    EXPECT_EQ(shell(program + " -y " + in_quotes(in) + " 2>/dev/null"), 0);
    EXPECT_EQ(shell(program + " " + in_quotes(dir.file("none.txt")) + " 2>/dev/null"), 1);
    EXPECT_EQ(shell(program + " --bad 2>/dev/null"), 2);
    // With no terminal and no --yes an existing output is left alone.
    EXPECT_EQ(shell(program + " " + in_quotes(in) + " </dev/null 2>/dev/null"), 1);
    EXPECT_EQ(shell(program + " -o /dev/full " + in_quotes(in) + " 2>/dev/null"), 1);
}

// Lets the command's process get SIGPIPE's default, which ends a process silently, even
// where this one was started with the signal ignored.
class DefaultPipeSignal {
  public:
    DefaultPipeSignal() : saved_(std::signal(SIGPIPE, SIG_DFL)) {}
    ~DefaultPipeSignal() { std::signal(SIGPIPE, saved_); }
    DefaultPipeSignal(const DefaultPipeSignal&) = delete;
    DefaultPipeSignal& operator=(const DefaultPipeSignal&) = delete;

  private:
    void (*saved_)(int);
};

// A reader that stops early: the command reports the broken pipe as the failure it is.
TEST(CommandProcess, ClosedPipeIsAFailedWrite) {
    vellaro::testing::TempDir dir;
    std::string in = dir.file("in.txt");
    std::string err = dir.file("err.txt");
    std::string status = dir.file("status.txt");
    // A first line of a megabyte, copied as the header: far more than the pipe holds.
    write_file(in, "\"Date" + std::string(1 << 20, 'x') + "\r\n");
    const std::string program = VELLARO_CONVERT;
    DefaultPipeSignal default_signal;

    EXPECT_EQ(shell("{ " + program + " -o - " + in_quotes(in) + " 2>" + in_quotes(err) +
                    "; echo $? >" + in_quotes(status) + "; } | head -c 10 >/dev/null"),
              0);
    EXPECT_EQ(read_file(status), "1\n");
    EXPECT_EQ(read_file(err), "vellaro-convert: -: I/O error 109.\n");  // the output failed
}

// With stdin and stderr closed, a failed input's message goes nowhere: never into the
// output of an input converted beside it, which a file given a closed stream's number
// would receive. Inputs side by side meet it only now and then, hence the rounds.
TEST(CommandProcess, ClosedStandardStreamsLeaveTheOutputsAlone) {
    vellaro::testing::TempDir dir;
    auto file = [&dir](int i, const char* extension) {
        std::string name = "f";  // built step by step: GCC 12 warns wrongly of "f" + name
        name += std::to_string(i);
        name += extension;
        return dir.file(name);
    };
    std::string inputs;
    for (int i = 0; i < 40; ++i) {
        std::string in = file(i, ".txt");
        write_file(in, i % 2 == 1 ? ticker_input : "bad\r\n");
        inputs += ' ';
        inputs += in_quotes(in);
    }
    const std::string program = VELLARO_CONVERT;
    // Standard error closed alone leaves descriptor 2 as the lowest free one.
    for (const char* closed : {" 0<&- 2>&-", " 2>&-"}) {
        for (int round = 0; round < 5; ++round) {
            EXPECT_EQ(shell(program + " -y" + inputs + closed), 1);
            for (int i = 1; i < 40; i += 2) {
                const std::string out = file(i, ".tx2");
                ASSERT_EQ(read_file(out), ticker_output) << out << ", round " << round << closed;
            }
        }
    }
}

}  // namespace
