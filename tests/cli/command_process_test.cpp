#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <thread>
#include <vector>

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
    EXPECT_EQ(shell(program + " -y -o /dev/full " + in_quotes(in) + " 2>/dev/null"), 1);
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

// Starts vellaro-convert with the arguments, its standard error thrown away, with the
// signals as a program started from a terminal gets them, whatever the test runner left,
// but for those given as ignored, as nohup or trap '' leave them. No core is dumped.
pid_t start_command(const std::vector<std::string>& arguments,
                    std::initializer_list<int> ignored = {}) {
    std::vector<char*> argv{const_cast<char*>(VELLARO_CONVERT)};  // not in the child
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid != 0) return pid;
    for (int signal = 1; signal <= SIGRTMAX; ++signal) std::signal(signal, SIG_DFL);
    for (int signal : ignored) std::signal(signal, SIG_IGN);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    const rlimit no_core{0, 0};
    ::setrlimit(RLIMIT_CORE, &no_core);
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, STDERR_FILENO);
    ::execv(VELLARO_CONVERT, argv.data());
    ::_exit(127);
}

// The unfinished files in the folder: the names that end as theirs do.
std::vector<std::string> unfinished_files(const std::filesystem::path& folder) {
    const std::string ending = ".vellaro-incompleto";
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name.size() > ending.size() && name.ends_with(ending)) found.push_back(name);
    }
    return found;
}

// Waits for an unfinished file to appear in the folder, for at most a minute, however busy
// the machine.
bool an_unfinished_file_appears(const std::filesystem::path& folder) {
    for (int i = 0; i < 6000; ++i) {
        if (!unfinished_files(folder).empty()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

// A run converting a pipe in the middle of its work: the pipe has sent ticker_input and
// stays open, so that the run waits for more with its unfinished file written. A run the
// test leaves behind is killed.
class RunOnAPipe {
  public:
    RunOnAPipe() = default;
    ~RunOnAPipe() {
        if (sending_ >= 0) ::close(sending_);
        if (pid_ > 0 && !ended_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    RunOnAPipe(const RunOnAPipe&) = delete;
    RunOnAPipe& operator=(const RunOnAPipe&) = delete;

    // Starts the run from pipe to out, both in folder, and returns once it writes.
    void start(const std::filesystem::path& folder, const std::string& pipe, const std::string& out,
               std::initializer_list<int> ignored = {}) {
        pid_ = start_command({"-y", "-o", out, pipe}, ignored);
        ASSERT_GT(pid_, 0);
        sending_ = ::open(pipe.c_str(), O_WRONLY);  // once the run reads the pipe
        ASSERT_GE(sending_, 0);
        ASSERT_EQ(::write(sending_, ticker_input.data(), ticker_input.size()),
                  static_cast<ssize_t>(ticker_input.size()));
        ASSERT_TRUE(an_unfinished_file_appears(folder));
    }

    void send(int signal) const { ::kill(pid_, signal); }

    // Whether the run ends within the time, without an end of its input.
    bool ends_within(std::chrono::milliseconds time) {
        const auto until = std::chrono::steady_clock::now() + time;
        do {
            if (::waitpid(pid_, &status_, WNOHANG) == pid_) return ended_ = true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        } while (std::chrono::steady_clock::now() < until);
        return false;
    }

    // Ends the input and gives the run's wait status once it has ended.
    int status() {
        ::close(sending_);
        sending_ = -1;
        if (!ended_ && ::waitpid(pid_, &status_, 0) == pid_) ended_ = true;
        return status_;
    }

  private:
    pid_t pid_ = -1;
    int sending_ = -1;
    bool ended_ = false;
    int status_ = -1;
};

// A run stopped while it writes, by each signal that asks a program to stop: the
// unfinished file is removed, the old output stays as it was and the run ends by that
// signal, so that its caller sees it. After kill -9 the unfinished file stays, and the
// next run clears it.
TEST(CommandProcess, AStoppedRunLeavesTheOldOutputAsItWas) {
    vellaro::testing::TempDir dir;
    const std::string pipe = dir.file("in.txt");
    const std::string out = dir.file("out.tx2");
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const std::string old_output = "an older output\r\n";
    for (int signal :
         {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU,
          SIGIO, SIGPWR, SIGSYS, SIGTRAP, SIGSTKFLT, SIGRTMIN, SIGRTMIN + 1, SIGRTMAX, SIGKILL}) {
        SCOPED_TRACE(::strsignal(signal));
        write_file(out, old_output);
        RunOnAPipe run;
        ASSERT_NO_FATAL_FAILURE(run.start(dir.path(), pipe, out));
        run.send(signal);
        ASSERT_TRUE(run.ends_within(std::chrono::minutes(1)));
        const int status = run.status();
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << status;
        EXPECT_EQ(read_file(out), old_output);
        const std::vector<std::string> left = unfinished_files(dir.path());
        EXPECT_EQ(left.size(), signal == SIGKILL ? 1u : 0u);
        if (signal != SIGKILL)  // so that the next signal's case starts clean
            for (const std::string& name : left) std::filesystem::remove(dir.path() / name);
    }
    write_file(pipe + ".txt", ticker_input);
    EXPECT_EQ(shell(VELLARO_CONVERT " -y -o " + in_quotes(out) + " " + in_quotes(pipe + ".txt")),
              0);
    EXPECT_EQ(read_file(out), ticker_output);
    EXPECT_TRUE(unfinished_files(dir.path()).empty());
}

// The output's folder renamed while a run writes in it: the run's unfinished file is
// removed from, or put in place in, the folder under its new name, where it was made.
TEST(CommandProcess, ARunFollowsItsOutputsFolderRenamedMeanwhile) {
    vellaro::testing::TempDir dir;
    const std::string pipe = dir.file("in.txt");
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const std::string old_output = "an older output\r\n";
    for (bool stopped : {true, false}) {
        SCOPED_TRACE(stopped ? "stopped by SIGTERM" : "left to finish");
        const std::filesystem::path folder = dir.path() / "work", moved = dir.path() / "moved";
        std::filesystem::remove_all(moved);
        std::filesystem::create_directory(folder);
        write_file((folder / "out.tx2").string(), old_output);
        RunOnAPipe run;
        ASSERT_NO_FATAL_FAILURE(run.start(folder, pipe, (folder / "out.tx2").string()));
        std::filesystem::rename(folder, moved);
        if (stopped) {
            run.send(SIGTERM);
            ASSERT_TRUE(run.ends_within(std::chrono::minutes(1)));
        }
        const int status = run.status();
        EXPECT_TRUE(stopped ? WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM
                            : WIFEXITED(status) && WEXITSTATUS(status) == 0)
            << status;
        EXPECT_EQ(read_file((moved / "out.tx2").string()), stopped ? old_output : ticker_output);
        EXPECT_TRUE(unfinished_files(moved).empty());
        EXPECT_FALSE(std::filesystem::exists(folder));
    }
}

// A signal that whoever started the command ignored, as nohup does SIGHUP and trap ''
// TERM does SIGTERM, stays ignored: the run goes on to its end.
TEST(CommandProcess, AnIgnoredSignalLeavesTheRunGoingOn) {
    vellaro::testing::TempDir dir;
    const std::string pipe = dir.file("in.txt");
    const std::string out = dir.file("out.tx2");
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    for (int signal : {SIGHUP, SIGTERM}) {
        SCOPED_TRACE(::strsignal(signal));
        write_file(out, "an older output\r\n");
        RunOnAPipe run;
        ASSERT_NO_FATAL_FAILURE(run.start(dir.path(), pipe, out, {signal}));
        run.send(signal);
        // A signal taken all the same ends the run at once; a busy machine may only hide that.
        EXPECT_FALSE(run.ends_within(std::chrono::milliseconds(300)));
        const int status = run.status();
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        EXPECT_EQ(read_file(out), ticker_output);
        EXPECT_TRUE(unfinished_files(dir.path()).empty());
    }
}

}  // namespace
