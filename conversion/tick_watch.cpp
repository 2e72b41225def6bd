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

// The usual date of 8 to 16 characters is held as two words, so that each tick costs two
// loads and two compares; any other size is compared whole.
TickOrder order_of(std::span<const Tick> ticks) noexcept {
    TickOrder order;
    if (ticks.empty()) return order;
    std::string_view date = ticks.front().date;
    std::uint64_t head = 0, tail = 0;
    auto hold = [&](std::string_view held) {
        date = held;
        if (held.size() >= 8 && held.size() <= 16) {
            head = eight_bytes(held.data());
            tail = eight_bytes(held.data() + held.size() - 8);
        }
    };
    hold(date);
    DayTime time = ticks.front().time;
    for (std::size_t i = 1; i < ticks.size(); ++i) {
        const Tick& tick = ticks[i];
        const std::size_t size = tick.date.size();
        const bool words = size >= 8 && size <= 16;
        const bool same =
            size == date.size() && (words ? eight_bytes(tick.date.data()) == head &&
                                                eight_bytes(tick.date.data() + size - 8) == tail
                                          : tick.date == date);
        if (!same) {
            ++order.date_changes;
            hold(tick.date);
        }
        if (tick.time < time && order.times_backwards++ == 0) order.first_backwards = i;
        time = tick.time;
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
