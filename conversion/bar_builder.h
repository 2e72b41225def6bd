#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "bar.h"
#include "day_time.h"
#include "layouts.h"

namespace vellaro {

// Folds the ticks of one run, in file order, into bars of a fixed length. Bar ends advance
// by one period per finished bar, by double addition, and decide membership exactly.
class BarBuilder {
  public:
    // Fails with "Invalid argument to time encode" for a period of 1440 minutes or more.
    explicit BarBuilder(int period_minutes);

    // Adds a tick; gives the bar it finishes, stamped with that bar's end.
    std::optional<StampedBar> add(const Tick& tick);

    // Adds ticks in order, as add does, calling write for each bar they finish; while write
    // runs, name() and date() are those of the tick that finished the bar. Only the last
    // tick's name and date are copied, so the ticks' texts need to live only for the call.
    void add_all(std::span<const Tick> ticks, const std::function<void(const StampedBar&)>& write);

    // The bar in progress, stamped with the time of the last tick.
    StampedBar last_bar() const;

    // Name and date of the most recent tick: every bar line carries them.
    std::string_view name() const noexcept { return finishing_ ? finishing_->name : name_; }
    std::string_view date() const noexcept { return finishing_ ? finishing_->date : date_; }

    // The first tick that came more than one period after the end of the bar it finished:
    // the bar it starts ends before it, and so may those after. `tick` counts the ticks
    // added before it.
    struct Lag {
        std::uint64_t tick;
        DayTime tick_time;
        DayTime bar_end;  // of the bar it finished
    };
    const std::optional<Lag>& first_lag() const noexcept { return first_lag_; }

  private:
    std::optional<StampedBar> fold(const Tick& tick, std::uint64_t number);
    // Folds the ticks from `from` on that fall in the bar in progress, as fold would; gives
    // the first that does not, or end.
    const Tick* extend_bar(const Tick* from, const Tick* end) noexcept;

    DayTime period_;
    Bar bar_;
    DayTime bar_end_ = 0;
    DayTime last_tick_time_;
    std::string name_;
    std::string date_;
    const Tick* finishing_ = nullptr;  // set only while add_all writes a bar
    std::uint64_t added_ = 0;          // ticks, before the call that adds them
    std::optional<Lag> first_lag_;
};

}  // namespace vellaro
