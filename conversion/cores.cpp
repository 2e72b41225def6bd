/*
 * Tells how many processors the program may run on, preferring the system's affinity mask to the
 * machine's total.
 */
#include "vellaro/cores.h"

#include <thread>

#if defined(__linux__)
#include <sched.h>
#elif defined(_WIN32)
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#endif

namespace vellaro {
namespace {

unsigned cores_of_affinity() noexcept {
#if defined(__linux__)
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) == 0)
        return static_cast<unsigned>(CPU_COUNT(&set));
#elif defined(_WIN32)
    DWORD_PTR process = 0, system = 0;
    if (::GetProcessAffinityMask(::GetCurrentProcess(), &process, &system) && process != 0) {
        unsigned count = 0;
        // Each pass clears the lowest set bit: 1011 becomes 1010, 1000, then 0, counting 3.
        for (; process != 0; process &= process - 1) ++count;
        return count;
    }
#endif
    // Also reached when the affinity call above fails; may give 0, which usable_cores turns into
    // 1.
    return std::thread::hardware_concurrency();
}

}  // namespace

unsigned usable_cores() noexcept {
    // Worked out once, on the first call, even if threads race; later affinity changes go
    // unnoticed.
    static const unsigned cores = [] {
        const unsigned found = cores_of_affinity();
        return found == 0 ? 1u : found;
    }();
    return cores;
}

}  // namespace vellaro
