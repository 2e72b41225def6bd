#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "layouts.h"
#include "odd_lines.h"
#include "vellaro/run_report.h"

namespace vellaro {

// What a block's ticks show of their order among themselves, worked out on the thread that
// cut them, side by side with the others.
struct TickOrder {
    std::uint64_t date_changes = 0;     // ticks whose date is not that of the tick before
    std::uint64_t times_backwards = 0;  // ticks earlier in the day than the tick before
    std::size_t first_backwards = 0;    // the index of the first of those
    // The index of the first tick whose name is not that of the tick before, or none.
    std::size_t first_other_name = OddLines::none;
    OddLines odd;  // of the lines the ticks were cut from
};

// The ticks' dates lie in text that may be read up to readable_end. With `named`, their
// names are compared too: each tick's name, a tab and its date are then one text in the
// line, compared at once.
TickOrder order_of(std::span<const Tick> ticks, const char* readable_end,
                   bool named = false) noexcept;

// The same, with the odd lines of `text`, the block the ticks were cut from.
TickOrder order_of(std::span<const Tick> ticks, std::string_view text, const Layout& layout);

// Notes in a report what the ticks of a run show of their order: dates that change, times
// that go backwards and names that change, and the first and last tick; and the odd lines
// they came from.
class TickWatch {
  public:
    explicit TickWatch(RunReport& report) : report_(report) {}

    // The next ticks in file order, with their order_of; `first_line` is the input line of
    // the first of them. Only the ticks where they meet the ones before are looked at.
    void see(std::span<const Tick> ticks, const TickOrder& order, std::uint64_t first_line);

  private:
    void see_names(std::span<const Tick> ticks, const TickOrder& order, std::uint64_t first_line);

    RunReport& report_;
    std::string last_date_;  // copied: a block's texts do not outlive it
    DayTime last_time_ = 0;
};

}  // namespace vellaro
