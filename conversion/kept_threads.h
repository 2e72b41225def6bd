#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>

namespace vellaro {

class KeptThreads;

// A piece of work run once by each of up to `helpers` threads beside the caller. The threads
// are kept for the process from one piece of work to the next, since starting one costs more
// than a small input's whole cutting (a millisecond or more on a virtual machine, more under
// the sanitizers), which a run of many inputs, or a fuzz target, would pay again and again.
// Threads are started only where too few kept ones are free; where the system refuses them,
// fewer helpers come, or none.
class Helpers {
  public:
    // `work` must not throw; it is kept by reference until finish().
    Helpers(unsigned helpers, const std::function<void()>& work);
    ~Helpers() { finish(); }
    Helpers(const Helpers&) = delete;
    Helpers& operator=(const Helpers&) = delete;

    // Keeps the helpers that have not started the work from starting it, and waits for those
    // that did to end it. A helper late to come thus never holds the caller up.
    void finish() noexcept;

  private:
    friend class KeptThreads;

    KeptThreads* threads_ = nullptr;  // those it was offered to, until finish()
    const std::function<void()>& work_;
    // Guarded by the kept threads' lock.
    unsigned room_;         // helpers that may still start the work
    unsigned running_ = 0;  // helpers running it
    std::condition_variable ended_;
};

// This process's number, told apart from the process it was forked from.
std::uint64_t this_process() noexcept;

}  // namespace vellaro
