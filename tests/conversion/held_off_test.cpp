// The watch that tells a cutter its core was taken from it for long.
#include "conversion/held_off.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#if defined(__linux__)
#include <pthread.h>
#include <sched.h>
#endif

namespace vellaro {
namespace {

#if defined(__linux__)
// Pins the calling thread to one core; false where the system refuses.
bool pin_to(int core) {
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(core, &set);
    return ::pthread_setaffinity_np(::pthread_self(), sizeof set, &set) == 0;
}

// A thread that shares its one core with another that never sleeps is held off for a time
// slice of the system's again and again: the watch tells it, however busy the machine.
TEST(HeldOffWatch, TellsAThreadWhoseCoreAnotherThreadTakes) {
    const int core = sched_getcpu();
    ASSERT_GE(core, 0);
    cpu_set_t cores;  // given back at the end, for the tests after this one
    ASSERT_EQ(::pthread_getaffinity_np(::pthread_self(), sizeof cores, &cores), 0);
    std::atomic<bool> done = false;
    std::atomic<bool> pinned = true;
    std::thread hog([&] {
        pinned = pin_to(core);
        while (!done) {
        }
    });
    bool told = false;
    HeldOffWatch watch;
    if (watch.tells() && pin_to(core) && pinned) {
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!told && std::chrono::steady_clock::now() < give_up) told = watch.held_off();
    }
    done = true;
    hog.join();
    ::pthread_setaffinity_np(::pthread_self(), sizeof cores, &cores);
    if (!watch.tells()) GTEST_SKIP() << "the system does not tell how long a thread waited";
    if (!pinned) GTEST_SKIP() << "the system refuses to pin threads";
    EXPECT_TRUE(told);
}

#else
TEST(HeldOffWatch, NeverTellsWhereTheSystemDoesNot) {
    HeldOffWatch watch;
    EXPECT_FALSE(watch.held_off(std::chrono::microseconds(0)));
}
#endif

}  // namespace
}  // namespace vellaro
