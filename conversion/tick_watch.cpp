#include "tick_watch.h"

#include <cstdint>
#include <cstring>

namespace vellaro {
namespace {

std::uint64_t eight_bytes(const char* text) noexcept {
    std::uint64_t bytes;
    std::memcpy(&bytes, text, sizeof bytes);
    return bytes;
}

// Dates of 8 to 16 characters, the usual ones, compared in two loads each instead of a call.
bool same_text(std::string_view a, std::string_view b) noexcept {
    const std::size_t size = a.size();
    if (size != b.size()) return false;
    if (size < 8 || size > 16) return a == b;
    return eight_bytes(a.data()) == eight_bytes(b.data()) &&
           eight_bytes(a.data() + size - 8) == eight_bytes(b.data() + size - 8);
}

TickMoment moment_of(const Tick& tick) {
    return TickMoment{std::string(tick.date), tick.hour, tick.minute};
}

}  // namespace

TickOrder order_of(std::span<const Tick> ticks) noexcept {
    TickOrder order;
    for (std::size_t i = 1; i < ticks.size(); ++i) {
        order.date_changes += !same_text(ticks[i].date, ticks[i - 1].date);
        if (ticks[i].time < ticks[i - 1].time && order.times_backwards++ == 0) {
            order.first_backwards = i;
        }
    }
    return order;
}

void TickWatch::see(std::span<const Tick> ticks, const TickOrder& order, std::uint64_t first_line) {
    if (ticks.empty()) return;
    const Tick& first = ticks.front();
    if (!report_.first_tick) {
        report_.first_tick = moment_of(first);
    } else {
        report_.date_changes += !same_text(first.date, last_date_);
        if (first.time < last_time_ && report_.times_backwards++ == 0) {
            report_.first_line_backwards = first_line;
        }
    }
    if (order.times_backwards > 0 && report_.times_backwards == 0) {
        report_.first_line_backwards = first_line + order.first_backwards;
    }
    report_.times_backwards += order.times_backwards;
    report_.date_changes += order.date_changes;
    last_date_.assign(ticks.back().date);
    last_time_ = ticks.back().time;
    report_.last_tick = moment_of(ticks.back());
}

}  // namespace vellaro
