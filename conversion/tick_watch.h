#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "layouts.h"
#include "vellaro/run_report.h"

namespace vellaro {

// Notes in a report what the ticks of a run show of their order: dates that change and
// times that go backwards, and the first and last tick.
class TickWatch {
  public:
    explicit TickWatch(RunReport& report) : report_(report) {}

    // The next ticks in file order; `first_line` is the input line of the first of them.
    void see(std::span<const Tick> ticks, std::uint64_t first_line);

  private:
    RunReport& report_;
    std::string last_date_;  // copied: a block's texts do not outlive it
    DayTime last_time_ = 0;
};

}  // namespace vellaro
