#include "child_run.h"

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include "cli/command.h"
#include "vellaro/conversion_run.h"
#include "vellaro/decimal_separator.h"
#include "vellaro/failure.h"

// Present only in a build with coverage (clang's or gcc's): the counters are written at
// exit, which a child that leaves by _exit never reaches.
extern "C" int __llvm_profile_write_file() __attribute__((weak));
extern "C" void __gcov_dump() __attribute__((weak));

namespace vellaro::faults {
namespace {

constexpr uid_t nobody = 65534;

NamedFile named_file(const std::string& name) {
    return NamedFile{name, name == "-"};
}

class RunHost : public ConversionHost {
  public:
    RunHost(const Settings& settings, Outcome& outcome) : settings_(settings), outcome_(outcome) {}
    NamedFile input_file() override { return named_file(settings_.input); }
    NamedFile output_file() override { return named_file(settings_.output); }
    int period_minutes() override { return settings_.period; }
    bool last_bar_wanted() override { return settings_.last_bar; }
    bool ask_yes_no(std::string_view, std::string_view) override {
        ++outcome_.questions;
        return true;
    }
    void inform(std::string_view, std::string_view) override { outcome_.completed = true; }

  private:
    const Settings& settings_;
    Outcome& outcome_;
};

void convert_by_run(const Settings& settings, Outcome& outcome) {
    RunHost host(settings, outcome);
    std::uint8_t layout_code = 0;
    try {
        run_conversion(host, layout_code);
    } catch (...) {
        outcome.shown = current_failure_message();
    }
}

void convert_by_command(const Settings& settings, Outcome& outcome) {
    std::ostringstream out, err;
    std::istringstream in;
    cli::Console console{out, err, in, false};
    // Warnings are told apart from failures by the command's own tests.
    std::vector<std::string> arguments = {"-y", "-q", "-p", std::to_string(settings.period),
                                          settings.last_bar ? "--last-bar" : "--no-last-bar"};
    if (settings.more_inputs.empty()) arguments.insert(arguments.end(), {"-o", settings.output});
    arguments.push_back(settings.input);
    arguments.insert(arguments.end(), settings.more_inputs.begin(), settings.more_inputs.end());
    outcome.status = cli::run_command(arguments, console);
    outcome.completed = outcome.status == 0;
    outcome.shown = err.str();
}

// Only root bypasses file permissions; any other user has no rights to drop.
void drop_rights() {
    if (::geteuid() != 0) return;
    if (::setgroups(0, nullptr) != 0 || ::setgid(nobody) != 0 || ::setuid(nobody) != 0) {
        ::_exit(3);
    }
    ::prctl(PR_SET_DUMPABLE, 1);  // keeps /proc/self/fd readable after the change of user
}

// Puts a file on a standard descriptor; the run's own files are opened afterwards.
void redirect(const std::string& path, int flags, int standard) {
    if (path.empty()) return;
    int descriptor = ::open(path.c_str(), flags | O_CLOEXEC);
    if (descriptor < 0 || ::dup2(descriptor, standard) != standard) ::_exit(6);
    ::close(descriptor);
}

// Writes past the allowed size fail with EFBIG, as on a full disk they fail with ENOSPC.
void limit_file_size(long bytes) {
    if (bytes < 0) return;
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{static_cast<rlim_t>(bytes), static_cast<rlim_t>(bytes)};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(7);
}

// Only the soft limit, so that the leak check's own thread can be made afterwards.
void limit_processes(int allowed) {
    if (allowed < 0) return;
    rlimit limit{};
    ::getrlimit(RLIMIT_NPROC, &limit);
    limit.rlim_cur = static_cast<rlim_t>(allowed);
    if (::setrlimit(RLIMIT_NPROC, &limit) != 0) ::_exit(9);
}

void lift_process_limit() {
    rlimit limit{};
    ::getrlimit(RLIMIT_NPROC, &limit);
    limit.rlim_cur = limit.rlim_max;
    ::setrlimit(RLIMIT_NPROC, &limit);
}

// The lowest descriptor number that open() would give now.
int lowest_free_descriptor() {
    int probe = ::dup(STDIN_FILENO);
    ::close(probe);
    return probe;
}

// Bytes for the parent: the text fields with their lengths, then the numbers.
std::string encode(const Outcome& o) {
    std::ostringstream text;
    text << o.shown.size() << ' ' << o.shown << ' ' << o.completed << ' ' << o.questions << ' '
         << o.descriptors_before << ' ' << o.descriptors_after << ' '
         << static_cast<int>(o.separator_after) << ' ' << o.status << ' ' << o.leaked;
    for (long count : o.calls) text << ' ' << count;
    return text.str();
}

Outcome decode(const std::string& bytes) {
    std::istringstream text(bytes);
    Outcome o;
    std::size_t length = 0;
    if (!(text >> length) || text.get() != ' ') return o;
    o.shown.resize(length);
    text.read(o.shown.data(), static_cast<std::streamsize>(length));
    int separator = 0;
    text >> o.completed >> o.questions >> o.descriptors_before >> o.descriptors_after >>
        separator >> o.status >> o.leaked;
    for (long& count : o.calls) text >> count;
    o.separator_after = static_cast<char>(separator);
    o.child_ended_cleanly = !text.fail();
    return o;
}

void convert(Route route, const Settings& settings, Outcome& outcome) {
    if (route == Route::run) {
        convert_by_run(settings, outcome);
    } else {
        convert_by_command(settings, outcome);
    }
}

// UndefinedBehaviorSanitizer checks the first virtual call of each type with a pipe, which
// a run with no descriptor to spare cannot make. A success and a failure beforehand, with
// descriptors to spare, fill its cache.
// The standard input's own way to fail, with the descriptor put back afterwards.
void fail_on_closed_standard_input(Route route, const Settings& settings) {
    int saved = ::dup(STDIN_FILENO);
    ::close(STDIN_FILENO);
    Outcome ignored;
    convert(route, settings, ignored);
    if (saved >= 0 && ::dup2(saved, STDIN_FILENO) != STDIN_FILENO) ::_exit(10);
    ::close(saved);
}

void warm_up(Route route, const Settings& settings) {
    Settings scratch = settings;
    scratch.output = settings.output + ".warm-up";
    Outcome ignored;
    convert(route, scratch, ignored);
    std::remove(scratch.output.c_str());
    scratch.input = settings.input + ".missing";
    convert(route, scratch, ignored);
    if (settings.input == "-") fail_on_closed_standard_input(route, settings);
}

// Whether memory that the run allocated is no longer reachable; false without LeakSanitizer.
bool memory_leaked() {
#if defined(__SANITIZE_ADDRESS__)
    return __lsan_do_recoverable_leak_check() != 0;
#else
    return false;
#endif
}

// A run whose retries never end would hang the test: the alarm ends it instead. It allows a
// minute: a run of 4 MB under the sanitizers, on a machine busy with other test programs,
// was stopped by an alarm of 10 s, and a minute still ends a hang long before CTest would.
void convert_injected(Route route, const Settings& settings, const Limits& limits,
                      Outcome& outcome) {
    if (!limits.injected) return convert(route, settings, outcome);
    constexpr unsigned seconds_allowed = 60;
    ::alarm(seconds_allowed);
    calls::arm(*limits.injected);
    convert(route, settings, outcome);
    calls::disarm();
    outcome.calls = calls::counted();
    ::alarm(0);
}

void write_coverage() {
    if (__llvm_profile_write_file) __llvm_profile_write_file();
    if (__gcov_dump) __gcov_dump();
}

[[noreturn]] void child(Route route, const Settings& settings, const Limits& limits, int report) {
    if (limits.as_nobody) drop_rights();
    redirect(settings.standard_input, O_RDONLY, STDIN_FILENO);
    redirect(settings.standard_output, O_WRONLY | O_APPEND, STDOUT_FILENO);
    limit_file_size(limits.file_size_allowed);
    if (limits.standard_input_closed) ::close(STDIN_FILENO);
    if (!settings.working_folder.empty() && ::chdir(settings.working_folder.c_str()) != 0) {
        ::_exit(8);
    }
    Outcome outcome;
    set_decimal_separator(outside_separator);
    outcome.descriptors_before = open_descriptors();
    rlimit saved{};
    ::getrlimit(RLIMIT_NOFILE, &saved);
    if (limits.open_files_allowed >= 0) {
        warm_up(route, settings);
        rlimit lowered = saved;
        lowered.rlim_cur =
            static_cast<rlim_t>(lowest_free_descriptor() + limits.open_files_allowed);
        ::setrlimit(RLIMIT_NOFILE, &lowered);
    }
    limit_processes(limits.processes_allowed);
    convert_injected(route, settings, limits, outcome);
    ::setrlimit(RLIMIT_NOFILE, &saved);
    lift_process_limit();
    if (limits.injected) outcome.leaked = memory_leaked();
    outcome.descriptors_after = open_descriptors();
    outcome.separator_after = decimal_separator();
    std::string bytes = encode(outcome);
    bool sent = ::write(report, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    write_coverage();
    ::_exit(sent ? 0 : 4);
}

std::string read_everything(int descriptor) {
    std::string bytes;
    char block[4096];
    ssize_t count;
    while ((count = ::read(descriptor, block, sizeof block)) > 0) {
        bytes.append(block, static_cast<std::size_t>(count));
    }
    return bytes;
}

}  // namespace

int open_descriptors() {
    DIR* folder = ::opendir("/proc/self/fd");
    if (folder == nullptr) return -1;
    int count = 0;
    while (dirent* entry = ::readdir(folder)) count += entry->d_name[0] != '.';
    ::closedir(folder);
    return count;
}

Outcome convert_in_child(Route route, const Settings& settings, const Limits& limits) {
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0) return {};
    pid_t pid = ::fork();
    if (pid == 0) {
        ::close(report[0]);
        try {
            child(route, settings, limits, report[1]);
        } catch (...) {
            ::_exit(5);
        }
    }
    ::close(report[1]);
    std::string bytes = pid > 0 ? read_everything(report[0]) : std::string();
    ::close(report[0]);
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid) return {};
    Outcome outcome = decode(bytes);
    outcome.child_ended_cleanly =
        outcome.child_ended_cleanly && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return outcome;
}

std::string shown_failure(Route route, const Settings& settings, std::string_view message,
                          bool about_output, std::uint64_t line) {
    if (route == Route::run) return std::string(message);
    const std::string& name = about_output ? settings.output : settings.input;
    const std::string where = line == 0 ? "" : "riga " + std::to_string(line) + ": ";
    return "vellaro-convert: " + name + ": " + where + with_full_stop(message) + "\n";
}

const char* route_name(Route route) {
    return route == Route::run ? "Run" : "Command";
}

}  // namespace vellaro::faults
