#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace vellaro::cli {

// Where the command talks to its user: the question on an existing output is asked only
// when `interactive` (standard input is a terminal).
struct Console {
    std::ostream& out;
    std::ostream& err;
    std::istream& in;
    bool interactive;
};

// Runs vellaro-convert with the arguments after the program name; gives the exit status:
// 0 all converted, 1 any failed, 2 a usage error. `kernel_setting` is the value of
// VELLARO_KERNEL, null where it is not set.
int run_command(const std::vector<std::string>& arguments, Console& console,
                const char* kernel_setting = nullptr);

}  // namespace vellaro::cli
