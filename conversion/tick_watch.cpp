#include "tick_watch.h"

#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// A tick's key: its date; or, for ticks with names, its name, tab and date, which lie in
// this order in its line, as one text.
template <bool named>
const char* key_start(const Tick& tick) noexcept {
    return named ? tick.name.data() : tick.date.data();
}
template <bool named>
std::string_view key_of(const Tick& tick) noexcept {
    const char* const start = key_start<named>(tick);
    return {start, static_cast<std::size_t>(tick.date.data() + tick.date.size() - start)};
}

// Goes through the ticks from `tick` on while `same` takes them for the one held, noting
// times that go backwards; gives the first tick of another key, or the end. Every tick it
// sees has one before it.
template <typename Same>
const Tick* same_date_run(const Tick* tick, const Tick* end, const Tick* first, Same same,
                          TickOrder& order) noexcept {
    for (; tick != end; ++tick) {
        if (!same(*tick)) return tick;
        if (tick->time < tick[-1].time) [[unlikely]] {
            note_backwards(order, static_cast<std::size_t>(tick - first));
        }
    }
    return tick;
}

// The ticks from `tick` on whose key is that of `held`, as same_date_run. Most ticks carry
// the date (and name) of the tick before: each then costs a few loads and compares instead
// of a call. The sizes are compared first, and then the key's bytes: up to 8 as one word,
// the bytes past it masked off, where those 8 bytes are in the text; 9 to 16 as the first
// and last 8 bytes; 17 to 32 as the first and last 16; 33 to 64, where the processor can,
// as the first and last 32, 16 at a time. The last bytes are found from the
// date, whose size is then known, without working out the key's.
template <bool named>
const Tick* run_of_date(const Tick* tick, const Tick* end, const Tick* first, const Tick& held,
                        const char* readable_end, TickOrder& order) noexcept {
    const std::string_view key = key_of<named>(held);
    const std::size_t size = key.size(), date_size = held.date.size();
    const std::size_t name_size = held.name.size();
    auto sizes = [=](const Tick& other) {
        if constexpr (named) {
            return other.date.size() == date_size && other.name.size() == name_size;
        } else {
            return other.date.size() == date_size;
        }
    };
    // The word that ends at the key's end.
    auto last_word = [=](const Tick& other, std::size_t before) {
        return eight_bytes(other.date.data() + date_size - before);
    };
    if (size >= 8 && size <= 16) {
        const std::uint64_t head = eight_bytes(key.data());
        const std::uint64_t tail = eight_bytes(key.data() + size - 8);
        auto same = [&](const Tick& other) {
            return sizes(other) && eight_bytes(key_start<named>(other)) == head &&
                   last_word(other, 8) == tail;
        };
        return same_date_run(tick, end, first, same, order);
    }
    if (size > 16 && size <= 32) {
        const std::uint64_t words[4] = {eight_bytes(key.data()), eight_bytes(key.data() + 8),
                                        eight_bytes(key.data() + size - 16),
                                        eight_bytes(key.data() + size - 8)};
        auto same = [&](const Tick& other) {
            const char* const at = key_start<named>(other);
            return sizes(other) && eight_bytes(at) == words[0] && eight_bytes(at + 8) == words[1] &&
                   last_word(other, 16) == words[2] && last_word(other, 8) == words[3];
        };
        return same_date_run(tick, end, first, same, order);
    }
    if (size > 0 && size < 8 && readable_end - key.data() >= 8) {
        const std::uint64_t mask = ~std::uint64_t{0} >> (64 - 8 * size);
        const std::uint64_t head = eight_bytes(key.data()) & mask;
        auto same = [&](const Tick& other) {
            if (!sizes(other)) return false;
            const char* const at = key_start<named>(other);
            if (readable_end - at < 8) return key_of<named>(other) == key;
            return (eight_bytes(at) & mask) == head;
        };
        return same_date_run(tick, end, first, same, order);
    }
#if defined(__SSE2__)
    if (size > 32 && size <= 64) {  // a long name: 16 bytes at a time, held in registers
        auto load = [](const char* at) {
            return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
        };
        const __m128i held_bytes[4] = {load(key.data()), load(key.data() + 16),
                                       load(key.data() + size - 32), load(key.data() + size - 16)};
        auto same = [&](const Tick& other) {
            if (!sizes(other)) return false;
            const char* const at = key_start<named>(other);
            const char* const key_end = other.date.data() + date_size;
            const __m128i equal =
                _mm_and_si128(_mm_and_si128(_mm_cmpeq_epi8(load(at), held_bytes[0]),
                                            _mm_cmpeq_epi8(load(at + 16), held_bytes[1])),
                              _mm_and_si128(_mm_cmpeq_epi8(load(key_end - 32), held_bytes[2]),
                                            _mm_cmpeq_epi8(load(key_end - 16), held_bytes[3])));
            return _mm_movemask_epi8(equal) == 0xFFFF;
        };
        return same_date_run(tick, end, first, same, order);
    }
#endif
    auto same = [&](const Tick& other) { return sizes(other) && key_of<named>(other) == key; };
    return same_date_run(tick, end, first, same, order);
}

// The ticks from `tick` on, up to and with the first whose name is not that of the tick
// before, compared by name and date at once: gives the tick after that one, or the end.
const Tick* runs_of_one_name(const Tick* tick, const Tick* end, const Tick* first,
                             const char* readable_end, TickOrder& order) noexcept {
    for (;;) {
        tick = run_of_date<true>(tick, end, first, tick[-1], readable_end, order);
        if (tick == end) return end;
        const auto at = static_cast<std::size_t>(tick - first);
        order.date_changes += tick->date != tick[-1].date;
        if (tick->time < tick[-1].time) note_backwards(order, at);
        const bool other_name = tick->name != tick[-1].name;
        ++tick;
        if (other_name) {
            order.first_other_name = at;
            return tick;
        }
    }
}

}  // namespace

TickOrder order_of(std::span<const Tick> ticks, const char* readable_end, bool named) noexcept {
    TickOrder order;
    if (ticks.empty()) return order;
    const Tick* const first = ticks.data();
    const Tick* const end = first + ticks.size();
    const Tick* tick = first + 1;
    // Once a name has changed, the names matter no more within the block.
    if (named) tick = runs_of_one_name(tick, end, first, readable_end, order);
    for (;;) {
        tick = run_of_date<false>(tick, end, first, tick[-1], readable_end, order);
        if (tick == end) return order;
        ++order.date_changes;
        if (tick->time < tick[-1].time) {
            note_backwards(order, static_cast<std::size_t>(tick - first));
        }
        ++tick;
    }
}

TickOrder order_of(std::span<const Tick> ticks, std::string_view text, const Layout& layout) {
    TickOrder order =
        order_of(ticks, text.data() + text.size(), layout.family == LayoutFamily::tabbed);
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
        const OddLines::Kind& not_in_form = order.odd.time_not_in_form;
        if (not_in_form.count > 0 && report_.times_not_in_form.count == 0) {
            report_.first_time_not_in_form = moment_of(ticks[not_in_form.first]);
        }
        add_lines(report_.times_not_in_form, not_in_form, first_line);
    }
    if (ticks.empty()) return;
    const Tick& first = ticks.front();
    see_names(ticks, order, first_line);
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

// The first tick's name is the run's first; the second is the first other name after it.
// Until one is found, every tick before this block's has the first name.
void TickWatch::see_names(std::span<const Tick> ticks, const TickOrder& order,
                          std::uint64_t first_line) {
    if (report_.second_name) return;
    const Tick& first = ticks.front();
    if (!report_.first_tick) {
        report_.first_name.assign(first.name);
    } else if (!same_text(first.name, report_.first_name)) {
        report_.second_name.emplace(first.name);
        report_.second_name_line = first_line;
        return;
    }
    if (order.first_other_name != OddLines::none) {
        report_.second_name.emplace(ticks[order.first_other_name].name);
        report_.second_name_line = first_line + order.first_other_name;
    }
}

}  // namespace vellaro
