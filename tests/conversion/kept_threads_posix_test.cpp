// The threads that help with a run's cutting: kept from one piece of work to the next, never
// running a piece of work once its caller finished it, and a forked child's own.
#include "conversion/kept_threads.h"

#include <gtest/gtest.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <thread>

namespace vellaro {
namespace {

using namespace std::chrono_literals;

// Waits until `count` reaches `wanted`; false after a minute, far past any busy machine.
bool came(const std::atomic<unsigned>& count, unsigned wanted) {
    const auto until = std::chrono::steady_clock::now() + 60s;
    while (count < wanted) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(100us);
    }
    return true;
}

TEST(KeptThreads, ServeOnePieceOfWorkAfterAnother) {
    std::mutex mutex;
    std::set<long> threads;  // by the system's number, which a new thread never reuses soon
    std::atomic<unsigned> started = 0;
    const std::function<void()> work = [&] {
        {
            std::lock_guard lock(mutex);
            threads.insert(::syscall(SYS_gettid));
        }
        ++started;
    };
    constexpr int pieces = 20;
    for (int i = 0; i < pieces; ++i) {
        started = 0;
        Helpers helpers(3, work);
        ASSERT_TRUE(came(started, 3)) << "piece " << i;
    }
    // Threads started for each piece would be 60.
    EXPECT_LT(threads.size(), static_cast<std::size_t>(pieces));
}

TEST(KeptThreads, NeverStartWorkItsCallerFinished) {
    std::atomic<unsigned> started = 0;
    std::atomic<unsigned> ended = 0;
    const std::function<void()> work = [&] {
        ++started;
        std::this_thread::sleep_for(1ms);
        ++ended;
    };
    for (int i = 0; i < 50; ++i) {
        started = ended = 0;
        {
            Helpers helpers(4, work);
            if (i % 2) std::this_thread::sleep_for(100us);  // some helpers come, some do not
        }
        const unsigned after_finish = started;
        EXPECT_EQ(ended, after_finish) << "a helper still ran the work after its caller";
        std::this_thread::sleep_for(2ms);
        EXPECT_EQ(started, after_finish) << "a helper came late to work already finished";
    }
}

// The child has none of the threads its parent kept: it must start its own to get helpers.
TEST(KeptThreads, StartAnewInAForkedChild) {
    std::atomic<unsigned> started = 0;
    const std::function<void()> work = [&] { ++started; };
    {
        Helpers helpers(2, work);
        ASSERT_TRUE(came(started, 2));
    }
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        started = 0;
        Helpers helpers(2, work);
        ::_exit(came(started, 2) ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "no helper came in the forked child";
}

}  // namespace
}  // namespace vellaro
