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
    const ClockTime clock = decode_time(tick.time);
    return TickMoment{std::string(tick.date), clock.hour, clock.minute};
}

// Notes that ticks[i] is earlier in the day than the tick before it.
void note_backwards(TickOrder& order, std::size_t i) noexcept {
    if (order.times_backwards++ == 0) order.first_backwards = i;
}

// Goes through the ticks from `tick` on while `same` takes their date for the one held,
// noting times that go backwards; gives the first tick of another date, or the end. Every
// tick it sees has one before it.
template <typename Same>
const Tick* same_date_run(const Tick* tick, const Tick* end, const Tick* first, Same same,
                          TickOrder& order) noexcept {
    for (; tick != end; ++tick) {
        if (!same(tick->date)) return tick;
        if (tick->time < tick[-1].time) [[unlikely]] {
            note_backwards(order, static_cast<std::size_t>(tick - first));
        }
    }
    return tick;
}

// The ticks from `tick` on that carry `date`, as same_date_run. Most ticks carry the date of
// the tick before: each then costs a load or two and a compare instead of a call. A date of
// up to 8 characters is compared as one word, the bytes past it masked off, where those 8
// bytes are in the text; one of 9 to 16 as its first and last 8 bytes.
const Tick* run_of_date(const Tick* tick, const Tick* end, const Tick* first, std::string_view date,
                        const char* readable_end, TickOrder& order) noexcept {
    const std::size_t size = date.size();
    if (size >= 8 && size <= 16) {
        const std::uint64_t head = eight_bytes(date.data());
        const std::uint64_t tail = eight_bytes(date.data() + size - 8);
        auto same = [&](std::string_view other) {
            return other.size() == size && eight_bytes(other.data()) == head &&
                   eight_bytes(other.data() + size - 8) == tail;
        };
        return same_date_run(tick, end, first, same, order);
    }
    if (size > 0 && size < 8 && readable_end - date.data() >= 8) {
        const std::uint64_t mask = ~std::uint64_t{0} >> (64 - 8 * size);
        const std::uint64_t head = eight_bytes(date.data()) & mask;
        auto same = [&](std::string_view other) {
            if (other.size() != size) return false;
            if (readable_end - other.data() < 8) return other == date;
            return (eight_bytes(other.data()) & mask) == head;
        };
        return same_date_run(tick, end, first, same, order);
    }
    auto same = [&](std::string_view other) { return other == date; };
    return same_date_run(tick, end, first, same, order);
}

}  // namespace

TickOrder order_of(std::span<const Tick> ticks, const char* readable_end) noexcept {
    TickOrder order;
    if (ticks.empty()) return order;
    const Tick* const first = ticks.data();
    const Tick* const end = first + ticks.size();
    for (const Tick* tick = first + 1;;) {
        tick = run_of_date(tick, end, first, tick[-1].date, readable_end, order);
        if (tick == end) return order;
        ++order.date_changes;
        if (tick->time < tick[-1].time) {
            note_backwards(order, static_cast<std::size_t>(tick - first));
        }
        ++tick;
    }
}

TickOrder order_of(std::span<const Tick> ticks, std::string_view text, const Layout& layout) {
    TickOrder order = order_of(ticks, text.data() + text.size());
    order.odd = odd_lines_of(ticks, text, layout.family, order.times_backwards > 0);
    return order;
}

namespace {

void add_lines(LinesOfKind& lines, const OddLines::Kind& kind, std::uint64_t first_line) noexcept {
    if (kind.count == 0) return;
    if (lines.count == 0) lines.first_line = first_line + kind.first;
    lines.count += kind.count;
}

}  // namespace

void TickWatch::see(std::span<const Tick> ticks, const TickOrder& order, std::uint64_t first_line) {
    if (order.odd.any()) [[unlikely]] {
        add_lines(report_.lone_lf_lines, order.odd.lone_lf, first_line);
        add_lines(report_.unquoted_prices, order.odd.unquoted_price, first_line);
        add_lines(report_.prices_without_digits, order.odd.price_without_digits, first_line);
        add_lines(report_.times_without_digits, order.odd.time_without_digits, first_line);
    }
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
