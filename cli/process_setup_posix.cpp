#include <unistd.h>

#include <csignal>

#include "cli/process_setup.h"

namespace vellaro::cli {

// A closed pipe on the output, or a write past the limit on file sizes, is reported as a
// failed write, not a silent exit by the signal.
ProcessSetup::ProcessSetup() {
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGXFSZ, SIG_IGN);
}

ProcessSetup::~ProcessSetup() = default;

std::vector<std::string> ProcessSetup::arguments(int argc, char** argv) const {
    return std::vector<std::string>(argv + 1, argv + argc);
}

bool ProcessSetup::input_is_terminal() const {
    return ::isatty(STDIN_FILENO) == 1;
}

}  // namespace vellaro::cli
