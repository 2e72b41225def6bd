#pragma once

#include <chrono>
#include <cstdint>

namespace vellaro {

// Tells a thread whether the system kept it from running for long since it last asked: it
// was switched out against its will, and then waited for a core for `long_wait` or more in
// all. Where the system tells neither (any but Linux), never.
class HeldOffWatch {
  public:
    HeldOffWatch() noexcept;

    bool held_off(std::chrono::microseconds long_wait = std::chrono::milliseconds(1)) noexcept;
    // Whether the system tells what held_off needs.
    bool tells() const noexcept { return waited_ns_ >= 0; }

  private:
    [[maybe_unused]] std::int64_t switches_ = 0;  // its involuntary switches so far, where told
    std::int64_t waited_ns_ = -1;  // its time waiting for a core so far; -1 where not told
};

}  // namespace vellaro
