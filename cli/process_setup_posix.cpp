#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include <csignal>

#include "cli/process_setup.h"

namespace vellaro::cli {
namespace {

// A standard stream that was closed gets a stand-in that refuses what the stream is used
// for (/dev/null opened the other way round), so that using it fails as it would closed.
// Without it the next file opened would take its number, and a message written to a closed
// standard error, by another thread in between, would land in that file.
void hold_closed_standard_streams() {
    for (int stream = STDIN_FILENO; stream <= STDERR_FILENO; ++stream) {
        if (::fcntl(stream, F_GETFD) != -1 || errno != EBADF) continue;
        const int stand_in = ::open("/dev/null", stream == STDIN_FILENO ? O_WRONLY : O_RDONLY);
        if (stand_in >= 0 && stand_in != stream) {
            ::dup2(stand_in, stream);
            ::close(stand_in);
        }
    }
}

}  // namespace

// A closed pipe on the output, or a write past the limit on file sizes, is reported as a
// failed write, not a silent exit by the signal.
ProcessSetup::ProcessSetup() {
    hold_closed_standard_streams();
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
