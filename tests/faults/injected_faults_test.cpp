// Faults that a disk, a network share or a removable drive give in the middle of a run,
// injected at each system call in turn (call_faults.h), through the run's interface and
// through vellaro-convert: retried transfers leave the output as without the fault, and
// every other fault ends the run with its message and with everything put back.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include "call_faults.h"
#include "child_run.h"
#include "conversion/file_access.h"
#include "fault_files.h"

namespace vellaro::faults {
namespace {

using calls::Call;
using calls::Injected;
using testing::read_file;
using testing::TempDir;
using testing::write_file;

constexpr int short_transfer = 0;  // as Injected::error: half of the bytes move

// A day of ticks, eight a minute, long enough for several input blocks and, with a bar
// a minute, several writes.
struct Layout {
    const char* name;
    std::string (*input)();
};

void PrintTo(const Layout& layout, std::ostream* out) {
    *out << layout.name;
}

constexpr int ticks_a_minute = 8;

std::string quoted_input() {
    std::string text = "\"Date\",\"Price\",\"Volume\"\r\n";
    char line[96];
    for (int i = 0; i < ticks_a_minute * 1440; ++i) {
        int minute = i / ticks_a_minute;
        std::snprintf(line, sizeof line, "\"D1234567 %02d:%02d:%02d\",\"%d.%02d\",\"%d\"\r\n",
                      minute / 60, minute % 60, i % ticks_a_minute * 7, 10 + i % 7, i % 100,
                      100 + i);
        text += line;
    }
    return text;
}

std::string tab_input(const char* header) {
    std::string text = std::string(header) + "\r\n";
    const std::string name = "A-FAIRLY-LONG-INSTRUMENT-NAME-OF-FORTY-CHARS";
    char line[160];
    for (int i = 0; i < ticks_a_minute * 1440; ++i) {
        int minute = i / ticks_a_minute;
        std::snprintf(line, sizeof line, "%s\t20040102\t%02d%02d\t%d,%02d\t%d\r\n", name.c_str(),
                      minute / 60, minute % 60, 10 + i % 7, i % 100, 100 + i);
        text += line;
    }
    return text;
}

std::string ticker_input() {
    return tab_input("ticker\tdate\ttime\tprice\tvol");
}

std::string desc_input() {
    return tab_input("desc\tdate\ttime\tprice\tvol");
}

const Layout layouts[] = {
    {"Quoted", quoted_input},
    {"Ticker", ticker_input},
    {"Desc", desc_input},
};

// The faults each call can give to a program that installs no signal handler: EINTR only
// where the engine expects it, ENOSPC and EDQUOT where data or a name is stored.
std::vector<int> faults_of(Call call) {
    switch (call) {
        case Call::open:
            return {EIO, ENOSPC, EDQUOT};
        case Call::read:
            return {EIO, EINTR, EAGAIN, short_transfer};
        case Call::write:
            return {EIO, ENOSPC, EDQUOT, EINTR, EAGAIN, short_transfer};
        case Call::close:
            return {EIO, ENOSPC, EDQUOT, EINTR};
        case Call::fstat:
        case Call::ftruncate:
            return {EIO};
        case Call::flock:
            return {EWOULDBLOCK, ENOLCK};
        case Call::rename:
            return {EIO, ENOSPC};
        case Call::pread:
            return {EIO, EINTR, short_transfer};
    }
    return {};
}

const Call all_calls[] = {Call::open,  Call::read,      Call::write,  Call::close, Call::fstat,
                          Call::flock, Call::ftruncate, Call::rename, Call::pread};

// The Windows code shown for a failure, as a Windows program would get it.
int shown_code(int error) {
    switch (error) {
        case EIO:
            return 1117;  // ERROR_IO_DEVICE
        case ENOSPC:
        case EDQUOT:
            return 112;  // ERROR_DISK_FULL
        case EAGAIN:
            return 32;  // a lock or a descriptor held elsewhere: ERROR_SHARING_VIOLATION
        default:
            return -1;
    }
}

// A fault that the run gets past: a retried transfer, an interrupted close that Linux
// completed anyway, or a file system without advisory locks. The command's replacement is
// made again under another name when its new file is found locked (flock #2), and closing
// the folder it was written in (close #2) loses nothing.
bool gets_past(const Injected& fault, Route route) {
    if (route == Route::command && fault.number == 2 &&
        (fault.call == Call::flock || fault.call == Call::close)) {
        return true;
    }
    return fault.error == short_transfer || fault.error == EINTR ||
           (fault.call == Call::flock && fault.error == ENOLCK);
}

// Every call before the first line is read, and that read itself.
bool before_header(const Injected& fault) {
    return fault.call == Call::open || fault.call == Call::fstat || fault.call == Call::flock ||
           fault.call == Call::ftruncate || (fault.call == Call::read && fault.number == 1);
}

// Whether the call that fails is one on the output: a run opens, examines and locks its
// input first, and closes its output first.
bool on_the_output(Call call, long number) {
    switch (call) {
        case Call::write:
        case Call::ftruncate:
        case Call::rename:
            return true;
        case Call::close:
            return number == 1;
        case Call::open:
        case Call::fstat:
        case Call::flock:
            return number >= 2;
        default:
            return false;
    }
}

std::string describe(const Injected& fault) {
    std::string what =
        fault.error == short_transfer ? "short transfer" : ::strerrorname_np(fault.error);
    return std::string(calls::call_name(fault.call)) + " #" + std::to_string(fault.number) + ": " +
           what;
}

class InjectedFaults : public ::testing::TestWithParam<std::tuple<Route, Layout>> {
  protected:
    void SetUp() override {
        settings_.input = dir_.file("in.txt");
        settings_.output = dir_.file("out.tx2");
        settings_.period = 1;
        settings_.last_bar = true;
        input_ = std::get<1>(GetParam()).input();
        write_file(settings_.input, input_);
        faultless_ = converted(input_, settings_.period, settings_.last_bar);
    }

    Outcome run(std::vector<Injected> plan) {
        std::remove(settings_.output.c_str());
        Limits limits;
        limits.injected = std::move(plan);
        return convert_in_child(route(), settings_, limits);
    }

    Route route() const { return std::get<0>(GetParam()); }

    // What every run must leave, whatever its fault.
    void expect_put_back(const Outcome& outcome) {
        ASSERT_TRUE(outcome.child_ended_cleanly) << "crashed or hung";
        EXPECT_EQ(outcome.descriptors_after, outcome.descriptors_before);
        EXPECT_EQ(outcome.separator_after, outside_separator);
        EXPECT_FALSE(outcome.leaked);
        EXPECT_EQ(read_file(settings_.input), input_);
    }

    void expect_failure(const Outcome& outcome, int code, bool box_shown, bool about_output) {
        EXPECT_EQ(outcome.shown, shown_failure(route(), settings_,
                                               "I/O error " + std::to_string(code), about_output));
        if (route() == Route::command) {
            EXPECT_EQ(outcome.status, 1);
        } else {
            EXPECT_EQ(outcome.completed, box_shown);
        }
    }

    std::string output() const {
        std::string held = describe_path(settings_.output);
        if (held == "absent") return {};
        EXPECT_EQ(held.rfind("file:", 0), 0u) << held;
        return held.substr(5);
    }

    void expect_outcome(const Injected& fault, const Outcome& outcome) {
        expect_put_back(outcome);
        if (HasFatalFailure()) return;
        std::string held = output();
        if (gets_past(fault, route())) {
            EXPECT_EQ(outcome.shown, "");
            EXPECT_TRUE(outcome.completed);
            EXPECT_TRUE(held == faultless_) << "output differs from the run without faults";
            return;
        }
        // The completion box comes before the files are closed.
        expect_failure(outcome, shown_code(fault.error), fault.call == Call::close,
                       on_the_output(fault.call, fault.number));
        if (route() == Route::command) {
            // The command's output takes its place only whole, before its files are closed;
            // a failure before that leaves no output, and nothing unfinished.
            EXPECT_TRUE(testing::unfinished_files_of(settings_.output).empty());
            EXPECT_TRUE(held == (fault.call == Call::close ? faultless_ : ""));
            EXPECT_EQ(describe_path(settings_.output),
                      fault.call == Call::close ? "file:" + faultless_ : "absent");
            return;
        }
        if (fault.call == Call::close) {
            EXPECT_TRUE(held == faultless_) << "output differs from the run without faults";
        } else if (before_header(fault)) {
            EXPECT_EQ(held, "");
        } else {
            EXPECT_LT(held.size(), faultless_.size());
            EXPECT_TRUE(faultless_.starts_with(held)) << "not a prefix of the faultless output";
            if (fault.call == Call::read) {
                EXPECT_TRUE(held.starts_with(faultless_.substr(0, faultless_.find('\n') + 1)))
                    << "the header was lost";
            }
        }
    }

    TempDir dir_;
    Settings settings_;
    std::string input_;
    std::string faultless_;
};

TEST_P(InjectedFaults, EveryCallFailsInTurn) {
    Outcome counting = run({});
    ASSERT_TRUE(counting.child_ended_cleanly);
    ASSERT_EQ(output(), faultless_);
    const calls::Counts counts = counting.calls;
    // Repeated reads and writes are what the faults in the middle of a run need.
    ASSERT_GE(counts[static_cast<std::size_t>(Call::read)], 4);
    ASSERT_GE(counts[static_cast<std::size_t>(Call::write)], 2);
    // The output, the command's folder of its replacement, the input.
    ASSERT_EQ(counts[static_cast<std::size_t>(Call::close)], route() == Route::command ? 3 : 2);
    for (Call call : all_calls) {
        for (long number = 1; number <= counts[static_cast<std::size_t>(call)]; ++number) {
            for (int error : faults_of(call)) {
                Injected fault{call, number, error};
                SCOPED_TRACE(describe(fault));
                expect_outcome(fault, run({fault}));
                if (HasFatalFailure()) return;  // the rest would likely crash or hang too
            }
        }
    }
}

// An earlier failure followed by failed closes: the last message is shown, and both
// files are closed. The output is closed first.
TEST_P(InjectedFaults, LaterFailureOfTheCleanUpIsShown) {
    const Injected output_close_eio{Call::close, 1, EIO};
    const Injected output_close_full{Call::close, 1, ENOSPC};
    const Injected input_close_quota{Call::close, route() == Route::command ? 3 : 2, EDQUOT};
    struct Case {
        const char* name;
        std::vector<Injected> plan;
        int code;
        bool box_shown;
        bool about_output;  // the failure shown last
    } cases[] = {
        {"read, then closing the output",
         {{Call::read, 2, EIO}, output_close_full},
         112,
         false,
         true},
        {"write, then closing the output",
         {{Call::write, 1, ENOSPC}, output_close_eio},
         1117,
         false,
         true},
        {"read, then closing the input",
         {{Call::read, 3, EIO}, input_close_quota},
         112,
         false,
         false},
        {"closing the output, then the input",
         {output_close_eio, input_close_quota},
         112,
         true,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Outcome outcome = run(c.plan);
        expect_put_back(outcome);
        if (HasFatalFailure()) return;
        expect_failure(outcome, c.code, c.box_shown, c.about_output);
        EXPECT_TRUE(faultless_.starts_with(output()));
    }
}

// A long input, read at offsets by several threads after its first blocks: a read that fails
// there, the first or one in the middle, ends the run as a failed read in turn would, with
// the bars of the blocks before it (the window) or the old output (the command) kept. The
// last read may be a thread's look past the end of the input, which no line depends on.
TEST_P(InjectedFaults, AReadAtAnOffsetThatFailsEndsTheRun) {
    const std::size_t header_end = input_.find('\n') + 1;
    const std::string lines = input_.substr(header_end);
    while (input_.size() < (4u << 20)) input_ += lines;
    write_file(settings_.input, input_);
    faultless_ = converted(input_, settings_.period, settings_.last_bar);
    const Outcome counting = run({});
    ASSERT_TRUE(counting.child_ended_cleanly);
    const long reads = counting.calls[static_cast<std::size_t>(Call::pread)];
    if (reads == 0) GTEST_SKIP() << "one core: no block is read at an offset";
    for (long number : {1L, (reads + 1) / 2}) {
        for (int error : faults_of(Call::pread)) {
            Injected fault{Call::pread, number, error};
            SCOPED_TRACE(describe(fault));
            expect_outcome(fault, run({fault}));
            if (HasFatalFailure()) return;
        }
    }
}

// Limits under which the run's user may have only so many processes, threads included.
Limits threads_refused(int processes) {
    Limits limits;
    limits.as_nobody = true;
    limits.processes_allowed = processes;
    limits.injected = std::vector<Injected>{};  // for the alarm against a hang
    return limits;
}

void expect_completed(const Outcome& outcome) {
    EXPECT_TRUE(outcome.child_ended_cleanly);
    EXPECT_TRUE(outcome.completed) << outcome.shown;
    EXPECT_EQ(outcome.shown, "");
}

// A system that refuses the run a thread, at the first worker or at the second: the threads
// that started, or the calling one alone, cut the whole input. The input is repeated until
// it is long enough for worker threads to be wanted at all.
TEST_P(InjectedFaults, WorkerThreadsRefusedStillConvert) {
    const std::size_t header_end = input_.find('\n') + 1;
    std::string long_input = input_;
    while (long_input.size() < (4u << 20)) long_input += input_.substr(header_end);
    write_file(settings_.input, long_input);
    const std::string whole = converted(long_input, settings_.period, settings_.last_bar);
    std::filesystem::permissions(dir_.path(), std::filesystem::perms::all);
    for (int processes : {1, 2}) {
        SCOPED_TRACE(std::to_string(processes) + " processes allowed");
        std::remove(settings_.output.c_str());
        expect_completed(convert_in_child(route(), settings_, threads_refused(processes)));
        EXPECT_TRUE(output() == whole) << "output differs from the run without the limit";
        EXPECT_EQ(read_file(settings_.input), long_input);
    }
}

// Inputs converted side by side under limits that leave room for one run at a time: the
// threads that started, or the calling one alone, convert them all, as one after another.
TEST_P(InjectedFaults, SideBySideWithinTheSystemsLimitsStillConvert) {
    if (route() != Route::command) GTEST_SKIP() << "one command, many inputs";
    std::vector<std::string> inputs;
    for (int i = 0; i < 6; ++i) inputs.push_back(dir_.file("many" + std::to_string(i) + ".txt"));
    for (const std::string& input : inputs) write_file(input, input_);
    std::filesystem::permissions(dir_.path(), std::filesystem::perms::all);
    settings_.input = inputs.front();
    settings_.more_inputs.assign(inputs.begin() + 1, inputs.end());
    Limits one_run_of_files;
    // What one run holds at once: its input, the output it replaces, its folder and the
    // replacement (or the folder's listing before it), and one to spare.
    one_run_of_files.open_files_allowed = 5;
    one_run_of_files.injected = std::vector<Injected>{};
    const std::pair<const char*, Limits> cases[] = {
        {"1 process allowed", threads_refused(1)},
        {"2 processes allowed", threads_refused(2)},
        {"files for one run allowed", one_run_of_files},
    };
    for (const auto& [name, limits] : cases) {
        SCOPED_TRACE(name);
        for (int i = 0; i < 6; ++i)
            std::remove(dir_.file("many" + std::to_string(i) + ".tx2").c_str());
        expect_completed(convert_in_child(route(), settings_, limits));
        for (int i = 0; i < 6; ++i) {
            EXPECT_TRUE(read_file(dir_.file("many" + std::to_string(i) + ".tx2")) == faultless_)
                << "output " << i;
        }
    }
}

std::string case_name(const ::testing::TestParamInfo<std::tuple<Route, Layout>>& info) {
    return std::string(route_name(std::get<0>(info.param))) + std::get<1>(info.param).name;
}

INSTANTIATE_TEST_SUITE_P(, InjectedFaults,
                         ::testing::Combine(::testing::Values(Route::run, Route::command),
                                            ::testing::ValuesIn(layouts)),
                         case_name);

}  // namespace
}  // namespace vellaro::faults
