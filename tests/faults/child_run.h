#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "call_faults.h"

// Runs one conversion in a child process, so that dropped rights and lowered limits stay
// there, and reports what the run left: its message, the descriptors it left open and the
// decimal separator it left behind.
namespace vellaro::faults {

// Through the run's interface (run_conversion) or through vellaro-convert (run_command).
enum class Route { run, command };

// "-" names the standard input or output, which the child takes from the files below.
struct Settings {
    std::string input;
    std::string output;
    int period = 5;
    bool last_bar = true;
    std::string standard_input = {};   // opened for reading, when not empty
    std::string standard_output = {};  // opened for appending, when not empty
    std::string working_folder = {};   // where relative names start, when not empty
    // Command route: more inputs after `input`, in one command; then every input is
    // converted to its own .tx2 name and `output` is not used.
    std::vector<std::string> more_inputs = {};
};

struct Limits {
    bool as_nobody = false;  // drop root's rights, which bypass file permissions
    // When 0 or more: the open-file limit is set this many descriptors above the lowest
    // free one, so that the run can open only that many files.
    int open_files_allowed = -1;
    // When 0 or more: the largest file the run may write, in bytes; a write past it fails
    // with EFBIG instead of raising SIGXFSZ.
    long file_size_allowed = -1;
    bool standard_input_closed = false;
    // When 0 or more: how many processes (threads included) the run's user may have, so
    // that the run cannot start its worker threads (with as_nobody).
    int processes_allowed = -1;
    // When set: the run's system calls are counted and the planned ones fail, a run
    // that hangs is ended by an alarm, and lost memory is looked for afterwards.
    std::optional<std::vector<calls::Injected>> injected = std::nullopt;
};

// The decimal separator set before each run, which every run must put back.
constexpr char outside_separator = '#';

struct Outcome {
    bool child_ended_cleanly = false;
    // What the user is shown: the run's message, or the command's standard error.
    std::string shown;
    bool completed = false;  // the completion box was shown, or the command's status is 0
    int questions = 0;       // overwrite questions asked (run route)
    int descriptors_before = 0;
    int descriptors_after = 0;
    char separator_after = 0;
    int status = -1;           // the command's exit status (command route)
    bool leaked = false;       // LeakSanitizer found memory lost by the run (ASan builds)
    calls::Counts calls = {};  // system calls made by the run, when injected was set
};

Outcome convert_in_child(Route route, const Settings& settings, const Limits& limits = {});

// What a failed conversion shows by that route: the message, or the command's report,
// which names the input line that failed when `line` is not 0.
std::string shown_failure(Route route, const Settings& settings, std::string_view message,
                          bool about_output = false, std::uint64_t line = 0);

const char* route_name(Route route);
inline void PrintTo(Route route, std::ostream* out) {
    *out << route_name(route);
}

// Entries of /proc/self/fd (the count includes the one that reads it), or -1 when it
// cannot be read.
int open_descriptors();

}  // namespace vellaro::faults
