#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <thread>

#include "cli/process_setup.h"
#include "vellaro/unfinished_outputs.h"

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

// Takes the signal over if it is at its default, that is if whoever started the command
// did not ignore it, as nohup does with SIGHUP: an ignored signal stays ignored.
void add_if_at_default(sigset_t& signals, int signal) {
    struct sigaction current {};
    if (::sigaction(signal, nullptr, &current) == 0 && current.sa_handler == SIG_DFL)
        sigaddset(&signals, signal);
}

// The signals whose default ends the process and which another process sends to stop it:
// from the terminal, kill, the timers, the limit on processor time, input ready, a power
// failure, and the real-time signals left to programs (glibc keeps those below SIGRTMIN).
// A SIGTRAP or SIGSYS raised by a fault the kernel delivers by its default whatever the
// mask, as the crash it is. Left out: SIGKILL and SIGSTOP, which nothing takes; SIGPIPE
// and SIGXFSZ, ignored; SIGSEGV, SIGBUS, SIGILL, SIGFPE and SIGABRT, which a fault or
// abort() raises in the thread at fault, for the crash path.
sigset_t stop_signals() {
    sigset_t signals;
    sigemptyset(&signals);
    for (int signal : {SIGHUP, SIGINT, SIGQUIT, SIGTRAP, SIGUSR1, SIGUSR2, SIGALRM, SIGTERM,
                       SIGXCPU, SIGVTALRM, SIGPROF, SIGSYS})
        add_if_at_default(signals, signal);
#ifdef SIGIO
    add_if_at_default(signals, SIGIO);
#endif
#ifdef SIGPWR
    add_if_at_default(signals, SIGPWR);
#endif
#ifdef SIGSTKFLT
    add_if_at_default(signals, SIGSTKFLT);
#endif
#ifdef SIGRTMIN
    for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) add_if_at_default(signals, signal);
#endif
    return signals;
}

// Ends the process by the signal taken, by its default action (a core where that is the
// default), so that the caller sees the status it would have seen without us.
[[noreturn]] void end_by(int signal) {
    std::signal(signal, SIG_DFL);
    sigset_t taken;
    sigemptyset(&taken);
    sigaddset(&taken, signal);
    ::pthread_sigmask(SIG_UNBLOCK, &taken, nullptr);
    ::raise(signal);
    ::_exit(128 + signal);
}

// A stop signal is taken by a thread of its own, not a handler, so that removing the
// unfinished outputs may lock and allocate. Every other thread, started after this, has the
// signals blocked.
void remove_unfinished_outputs_on_stop() {
    const sigset_t signals = stop_signals();
    if (::pthread_sigmask(SIG_BLOCK, &signals, nullptr) != 0) return;
    try {
        std::thread([signals] {
            int signal = 0;
            if (::sigwait(&signals, &signal) != 0) return;
            vellaro::remove_unfinished_outputs();
            end_by(signal);
        }).detach();
    } catch (const std::system_error&) {
        ::pthread_sigmask(SIG_UNBLOCK, &signals, nullptr);  // no thread: the system's default
    }
}

}  // namespace

// A closed pipe on the output, or a write past the limit on file sizes, is reported as a
// failed write, not a silent exit by the signal.
ProcessSetup::ProcessSetup() {
    hold_closed_standard_streams();
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGXFSZ, SIG_IGN);
    remove_unfinished_outputs_on_stop();
}

ProcessSetup::~ProcessSetup() = default;

std::vector<std::string> ProcessSetup::arguments(int argc, char** argv) const {
    return std::vector<std::string>(argv + 1, argv + argc);
}

bool ProcessSetup::input_is_terminal() const {
    return ::isatty(STDIN_FILENO) == 1;
}

}  // namespace vellaro::cli
