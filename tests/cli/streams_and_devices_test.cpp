// Outputs and inputs that are no file to replace: names of open descriptors, used as they
// stand, and devices, written only after the question or with --yes.
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "cli/command.h"
#include "cli/stream_names.h"
#include "tests/support/test_files.h"

namespace vellaro::cli {
namespace {

using testing::read_file;
using testing::write_file;

const std::string ticker_input = "ticker\tx\r\nABC\tD1\t0930\t10\t100\r\nABC\tD1\t0940\t11\t7\r\n";
const std::string ticker_output =
    "ticker\tdate----\ttime--\topen\thigh\tlow\tclose\tvol\r\n"
    "ABC\tD1\t093500\t10,0000\t10,0000\t10,0000\t10,0000\t100\r\n"
    "ABC\tD1\t094000\t11,0000\t11,0000\t11,0000\t11,0000\t7\r\n";
const std::string earlier = "EARLIER\n";

TEST(StreamNames, NamesOfOpenDescriptors) {
    struct Case {
        const char* name;
        std::optional<int> descriptor;
    };
    const Case cases[] = {
        {"/dev/stdin", 0},
        {"/dev/stdout", 1},
        {"/dev/stderr", 2},
        {"/dev/fd/0", 0},
        {"/dev/fd/17", 17},
        {"/proc/self/fd/5", 5},
        {"//dev//stdout", 1},
        {"/dev/./fd/./3/", 3},
        {"/dev/fd/01", std::nullopt},
        {"dev/stdout", {}},
        {"./dev/stdout", {}},
        {"/dev/stdout/x", {}},
        {"/dev/fd/", {}},
        {"/dev/fd/1x", {}},
        {"/dev/fd/-1", {}},
        {"/dev/fd/+1", {}},
        {"/dev/fd/99999999999", {}},
        {"/proc/1/fd/1", {}},
        {"/dev/null", {}},
        {"-", {}},
        {"/dev/../dev/stdout", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(named_descriptor(c.name), c.descriptor) << c.name;
}

// Runs the command line through the shell; gives the exit status.
int shell(const std::string& command) {
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string in_quotes(const std::string& path) {
    return "'" + path + "'";
}

// A descriptor's name means the descriptor as the shell handed it over: appended to where
// it appends, written through a pipe, never replaced by name. An input read from one has
// no name for an output: its bars go to standard output.
TEST(StreamNames, ADescriptorIsUsedAsItStands) {
    testing::TempDir dir;
    const std::string in = in_quotes(dir.file("in.txt"));
    const std::string log = in_quotes(dir.file("log"));
    const std::string errors = in_quotes(dir.file("errors"));
    write_file(dir.file("in.txt"), ticker_input);
    struct Case {
        std::string arguments;
        std::string redirections;
    };
    const Case cases[] = {
        {"-y -o /dev/stdout " + in, ">> " + log},
        {"-o /dev/stdout " + in, ">> " + log},
        {"-o /proc/self/fd/1 " + in, ">> " + log},
        {"-o //dev/./stdout " + in, ">> " + log},
        {"-o /dev/fd/1 " + in, "| cat >> " + log},
        {"-o /dev/fd/4 " + in, "4>> " + log},
        {"/dev/stdin", "< " + in + " >> " + log},
        {"-o /dev/stdout /dev/fd/0", "< " + in + " >> " + log},
        {"/dev/fd/5", "5< " + in + " >> " + log},
    };
    for (const Case& c : cases) {
        write_file(dir.file("log"), earlier);
        const std::string command = std::string(VELLARO_CONVERT) + " " + c.arguments + " " +
                                    c.redirections + " 2>" + errors;
        EXPECT_EQ(shell(command), 0) << command;
        EXPECT_EQ(read_file(dir.file("log")), earlier + ticker_output) << command;
        EXPECT_EQ(read_file(dir.file("errors")), "") << command;
    }
    // Standard error too, with the messages of the other inputs beside the bars.
    write_file(dir.file("log"), earlier);
    EXPECT_EQ(shell(std::string(VELLARO_CONVERT) + " -o /dev/stderr " + in + " 2>> " + log), 0);
    EXPECT_EQ(read_file(dir.file("log")), earlier + ticker_output);
}

class Descriptors : public ::testing::Test {
  protected:
    int run(std::vector<std::string> arguments, bool interactive = false,
            const std::string& answers = "") {
        err.str("");
        std::ostringstream out;
        std::istringstream in(answers);
        Console console{out, err, in, interactive};
        return run_command(arguments, console);
    }
    // Opens the file as a shell's redirection would, past the descriptors open now.
    int opened(const std::string& path, int flags) {
        const int descriptor = ::open(path.c_str(), flags | O_CLOEXEC, 0666);
        if (descriptor >= 0) held.push_back(descriptor);
        return descriptor;
    }
    void TearDown() override {
        for (int descriptor : held) ::close(descriptor);
    }

    testing::TempDir dir;
    std::ostringstream err;
    std::vector<int> held;
};

// Written from where the descriptor stands: the file is neither emptied nor replaced, and
// no question is asked of it.
TEST_F(Descriptors, AnOutputDescriptorIsWrittenWhereItStands) {
    const std::string in = dir.file("in.txt");
    write_file(in, ticker_input);
    const std::string log = dir.file("log");
    write_file(log, earlier + "and more");
    struct stat before {};
    ASSERT_EQ(::stat(log.c_str(), &before), 0);

    const int appending = opened(log, O_WRONLY | O_APPEND);
    ASSERT_GE(appending, 0);
    EXPECT_EQ(run({"-o", "/dev/fd/" + std::to_string(appending), in}), 0);
    EXPECT_EQ(err.str(), "");
    EXPECT_EQ(read_file(log), earlier + "and more" + ticker_output);

    const int at_offset = opened(log, O_WRONLY);
    ASSERT_GE(at_offset, 0);
    ASSERT_EQ(::lseek(at_offset, static_cast<off_t>(earlier.size()), SEEK_SET),
              static_cast<off_t>(earlier.size()));
    EXPECT_EQ(run({"-y", "-o", "/proc/self/fd/" + std::to_string(at_offset), in}), 0);
    // The bars go over what stood past the offset, and what lay past them stays.
    const std::string held_before = earlier + "and more" + ticker_output;
    EXPECT_EQ(read_file(log),
              earlier + ticker_output + held_before.substr(earlier.size() + ticker_output.size()));
    struct stat after {};
    ASSERT_EQ(::stat(log.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
}

// A descriptor that is not open would be taken by a file the run opens: the command line is
// refused before anything is written.
TEST_F(Descriptors, ADescriptorNotOpenIsAUsageError) {
    const std::string in = dir.file("in.txt");
    write_file(in, ticker_input);
    const int closed = opened(dir.file("x"), O_WRONLY | O_CREAT);
    ASSERT_GE(closed, 0);
    ::close(held.back());
    held.pop_back();
    const std::string name = "/dev/fd/" + std::to_string(closed);
    const std::string usage = "\nUsare 'vellaro-convert --help' per le istruzioni.\n";
    for (std::vector<std::string> arguments :
         {std::vector<std::string>{"-y", "-o", name, in}, {"-o", dir.file("out.tx2"), name}}) {
        EXPECT_EQ(run(arguments), 2) << arguments[2];
        EXPECT_EQ(err.str(), "vellaro-convert: '" + name + "' indica il descrittore " +
                                 std::to_string(closed) + ", che non è aperto" + usage);
    }
    EXPECT_FALSE(std::filesystem::exists(dir.file("out.tx2")));
}

// Standard input read as a descriptor holds the quotes, not an answer: nothing is asked.
TEST_F(Descriptors, NoQuestionIsReadFromAnInputOnStandardInput) {
    const std::string target = dir.file("out.tx2");
    for (const char* name : {"/dev/stdin", "/dev/fd/0"}) {
        write_file(target, "precious");
        EXPECT_EQ(run({"-o", target, name}, true, "s\n"), 1) << name;
        EXPECT_EQ(err.str(), "vellaro-convert: " + std::string(name) +
                                 ": il file di uscita esiste già (usare --yes per "
                                 "sovrascriverlo)\n");
        EXPECT_EQ(read_file(target), "precious");
    }
}

// A block device number with no driver: opening its node fails, so that no test can write
// to a disk even when what it tests is broken. None where this process may not make one.
std::optional<std::string> driverless_block_device(const testing::TempDir& dir) {
    std::set<unsigned> taken;
    std::ifstream devices("/proc/devices");
    bool block = false;
    for (std::string line; std::getline(devices, line);) {
        if (line == "Block devices:") block = true;
        std::istringstream fields(line);
        unsigned major = 0;
        if (block && fields >> major) taken.insert(major);
    }
    if (!block) return std::nullopt;
    for (unsigned major = 240; major <= 254; ++major) {  // kept for local use
        if (taken.contains(major)) continue;
        const std::string node = dir.file("disk");
        if (::mknod(node.c_str(), S_IFBLK | 0600, makedev(major, 0)) != 0) return std::nullopt;
        return node;
    }
    return std::nullopt;
}

// A device may hold data: it is written only with --yes or after the answer yes, as an
// existing file is. /dev/null, a pipe and the user's terminal hold nothing to lose.
TEST_F(Descriptors, ADeviceIsWrittenOnlyWithYesOrTheAnswer) {
    const std::string in = dir.file("in.txt");
    write_file(in, ticker_input);
    const std::string refused =
        "vellaro-convert: " + in +
        ": il file di uscita è un dispositivo (usare --yes per scriverci)\n";
    struct Case {
        std::string output;
        std::vector<std::string> options;
        int status;
        std::string message;
    };
    std::vector<Case> cases = {
        {"/dev/null", {}, 0, ""},
        {"/dev/zero", {}, 1, refused},
        {"/dev/zero", {"-y"}, 0, ""},
        {"/dev/full", {}, 1, refused},
        {"/dev/full", {"-y"}, 1, "vellaro-convert: /dev/full: I/O error 112.\n"},
    };
    const std::optional<std::string> disk = driverless_block_device(dir);
    if (disk) cases.push_back({*disk, {}, 1, refused});
    for (const Case& c : cases) {
        std::vector<std::string> arguments = c.options;
        arguments.insert(arguments.end(), {"-o", c.output, in});
        EXPECT_EQ(run(arguments), c.status) << c.output << " " << c.options.size();
        EXPECT_EQ(err.str(), c.message) << c.output << " " << c.options.size();
    }
    EXPECT_EQ(run({"-o", "/dev/zero", in}, true, "n\n"), 1);
    EXPECT_EQ(err.str(),
              "Il file /dev/zero esiste già. Si desidera sovrascriverlo? [s/N] vellaro-convert: " +
                  in + ": il file di uscita è un dispositivo e non è stato scritto.\n");
    EXPECT_EQ(run({"-o", "/dev/zero", in}, true, "s\n"), 0);

    const std::string pipe = dir.file("pipe");
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const int reader = opened(pipe, O_RDWR | O_NONBLOCK);  // so that the run's open returns
    ASSERT_GE(reader, 0);
    EXPECT_EQ(run({"-o", pipe, in}), 0);
    EXPECT_EQ(err.str(), "");
    std::string read(ticker_output.size() + 1, '\0');
    EXPECT_EQ(::read(reader, read.data(), read.size()), static_cast<ssize_t>(ticker_output.size()));

    if (!disk) GTEST_SKIP() << "no block device node can be made here";
}

// The terminal the command writes to asks nothing when named: a pseudo-terminal here, the
// command's standard output, named as -o.
TEST_F(Descriptors, TheTerminalIsWrittenWithoutAQuestion) {
    const int terminal = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (terminal < 0 || ::grantpt(terminal) != 0 || ::unlockpt(terminal) != 0) {
        if (terminal >= 0) ::close(terminal);
        GTEST_SKIP() << "no pseudo-terminal here";
    }
    held.push_back(terminal);
    const std::string name = ::ptsname(terminal);
    const std::string in = dir.file("in.txt");
    write_file(in, ticker_input);
    const std::string errors = dir.file("errors");
    const std::string command = std::string(VELLARO_CONVERT) + " -o " + name + " " + in_quotes(in) +
                                " >" + name + " 2>" + in_quotes(errors) + " </dev/null";
    EXPECT_EQ(shell(command), 0);
    EXPECT_EQ(read_file(errors), "");
}

}  // namespace
}  // namespace vellaro::cli
