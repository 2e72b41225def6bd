#include "held_off.h"

#if defined(__linux__)
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#endif

namespace vellaro {
namespace {

#if defined(__linux__) && defined(RUSAGE_THREAD)
std::int64_t involuntary_switches() noexcept {
    rusage usage{};
    return ::getrusage(RUSAGE_THREAD, &usage) == 0 ? usage.ru_nivcsw : 0;
}

// The calling thread's time runnable but waiting for a core, in nanoseconds: the second
// number of its schedstat; -1 where the system does not tell it.
std::int64_t waited_for_core_ns() noexcept {
    const int file = ::open("/proc/thread-self/schedstat", O_RDONLY | O_CLOEXEC);
    if (file < 0) return -1;
    char text[128];
    const ssize_t size = ::read(file, text, sizeof text - 1);
    ::close(file);
    if (size <= 0) return -1;
    text[size] = '\0';
    unsigned long long ran = 0, waited = 0;
    if (std::sscanf(text, "%llu %llu", &ran, &waited) != 2) return -1;
    return static_cast<std::int64_t>(waited);
}
#endif

}  // namespace

#if defined(__linux__) && defined(RUSAGE_THREAD)
HeldOffWatch::HeldOffWatch() noexcept
    : switches_(involuntary_switches()), waited_ns_(waited_for_core_ns()) {}

// The switches come from getrusage, cheap enough to ask after every block; the wait is read
// only when there was one, a file read that costs several microseconds.
bool HeldOffWatch::held_off(std::chrono::microseconds long_wait) noexcept {
    if (waited_ns_ < 0) return false;
    const std::int64_t switches = involuntary_switches();
    if (switches == switches_) return false;
    switches_ = switches;
    const std::int64_t waited = waited_for_core_ns();
    if (waited < 0) return false;
    const std::int64_t since = waited - waited_ns_;
    waited_ns_ = waited;
    return since >= std::chrono::nanoseconds(long_wait).count();
}
#else
HeldOffWatch::HeldOffWatch() noexcept = default;

bool HeldOffWatch::held_off(std::chrono::microseconds) noexcept {
    return false;
}
#endif

}  // namespace vellaro
