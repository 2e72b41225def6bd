#include "tick_watch.h"

namespace vellaro {
namespace {

TickMoment moment_of(const Tick& tick) {
    return TickMoment{std::string(tick.date), tick.hour, tick.minute};
}

}  // namespace

void TickWatch::see(std::span<const Tick> ticks, std::uint64_t first_line) {
    if (ticks.empty()) return;
    if (!report_.first_tick) {
        report_.first_tick = moment_of(ticks.front());
        last_date_ = ticks.front().date;
        last_time_ = ticks.front().time;
    }
    std::string_view date = last_date_;
    DayTime time = last_time_;
    std::uint64_t changes = 0;
    for (std::size_t i = 0; i < ticks.size(); ++i) {
        const Tick& tick = ticks[i];
        changes += tick.date != date;
        if (tick.time < time && report_.times_backwards++ == 0) {
            report_.first_line_backwards = first_line + i;
        }
        date = tick.date;
        time = tick.time;
    }
    report_.date_changes += changes;
    last_date_.assign(ticks.back().date);
    last_time_ = ticks.back().time;
    report_.last_tick = moment_of(ticks.back());
}

}  // namespace vellaro
