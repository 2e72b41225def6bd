#pragma once

// The tabbed layouts, ticker and desc: how their lines are cut. Every cutting kernel finds a
// line's fields and makes its tick here.

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "cutting/wide_clock.h"
#include "cutting/wide_lines.h"
#include "layouts.h"
#include "line_fields.h"
#include "numbers.h"

namespace vellaro::tabbed {

// Name, date, time, price and volume, separated by tabs. The time reads HHMM, anything after
// it ignored; the volume is all the rest of the line, so a sixth field makes it invalid.
struct Fields {
    std::string_view name;
    std::string_view date;
    std::string_view time;
    std::string_view price;
    std::string_view volume;
};

inline Fields take_fields(std::string_view line) noexcept {
    Fields fields;
    fields.name = take_field(line, '\t');
    fields.date = take_field(line, '\t');
    fields.time = take_field(line, '\t');
    fields.price = take_field(line, '\t');
    fields.volume = line;
    return fields;
}

// The time text's usual HHMM, at once.
inline bool four_digit_time(std::string_view time, std::uint16_t& hour,
                            std::uint16_t& minute) noexcept {
    if (time.size() < 4) return false;
    std::uint32_t bytes;
    std::memcpy(&bytes, time.data(), 4);
    return two_digit_pairs(bytes, hour, minute);
}

// The tick of a line's fields; the text they lie in may be read up to readable_end. The time
// is made before price and volume are read. Always inlined, as the quoted layout's is.
[[gnu::always_inline]] inline void make_tick(Tick& tick, const Fields& fields,
                                             const char* readable_end, char separator) {
    tick.name = fields.name;
    tick.date = fields.date;
    std::uint16_t hour, minute;
    if (!four_digit_time(fields.time, hour, minute)) {
        hour = time_part(text_part(fields.time, 0, 2));
        minute = time_part(text_part(fields.time, 2, 2));
    }
    tick.time = tick_time(hour, minute);
    tick.price = parse_decimal_in(fields.price, readable_end, separator);
    tick.volume = parse_decimal_in(fields.volume, readable_end, separator);
}

Tick cut_line(std::string_view line, char separator);

#if VELLARO_HAS_WIDE_LINES

// The AVX2 kernel's cut of this layout's usual lines, from looks at 64 bytes. Every field
// of the tick but price and volume is set here, in place: the tick's room was not cleared. A line
// of the usual form lies in the 64 bytes looked at, with 8 more bytes readable after them. Its tick
// comes without price and volume, which are given as quotients (Pending) for the loop to divide.
// The tick is false, with the tick partly set, where the time or a number is not of its plain form:
// the line is then cut as cut_line cuts it, so that this path holds little beyond what it needs.
struct WideForm {
    static constexpr char mark = '\t';
    using Pending = Quotients;

    VELLARO_WIDE static bool marks_fit(std::uint64_t tabs) noexcept {
        return std::popcount(tabs) == 4;
    }

    // The four tabs of a line whose marks fit.
    VELLARO_WIDE [[gnu::always_inline]] static std::array<const char*, 4> tabs_at(
        const char* p, std::uint64_t tabs) noexcept {
        std::array<const char*, 4> marks;
        for (const char*& mark : marks) {
            mark = p + __builtin_ctzll(tabs);  // never 0: four tabs are set
            tabs &= tabs - 1;
        }
        return marks;
    }

    // Price and volume are read together.
    VELLARO_WIDE [[gnu::always_inline]] static bool tick(Tick& tick, const char* p,
                                                         std::uint64_t tabs, unsigned length,
                                                         const ShortDecimalConstants& numbers,
                                                         LastClock& clock,
                                                         Pending& price_and_volume) {
        return tick_at(tick, p, tabs_at(p, tabs), length, numbers, clock, price_and_volume);
    }

    // What the last line cut began with: its first 32 bytes, and the bits of those that hold
    // its name, date and time with their tabs, bits past the 32 where they are longer.
    struct Start {
        __m256i bytes;
        std::uint64_t fields;
        std::uint32_t name_size;
        std::uint32_t date_size;
        std::uint32_t price_at;  // after its third tab
    };

    // Before the first line: no 32 bytes hold all its fields.
    VELLARO_WIDE static Start no_start() noexcept {
        return {_mm256_setzero_si256(), ~std::uint64_t{0}, 0, 0, 0};
    }

    // tick, for a line whose first 32 bytes are `head`, after the line that `start` tells of.
    // A line that starts with the name, date and time of the line before, tabs and all, has
    // its first three tabs where that one had them, and its fourth is its last: most lines
    // of a file are such, and they take the sizes and the time of the line before instead of
    // finding them again.
    VELLARO_WIDE [[gnu::always_inline]] static bool tick(Tick& tick, const char* p, __m256i head,
                                                         std::uint64_t tabs, unsigned length,
                                                         const ShortDecimalConstants& numbers,
                                                         LastClock& clock, Start& start,
                                                         Pending& price_and_volume) {
        const auto same =
            static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(head, start.bytes)));
        if ((same & start.fields) != start.fields) {
            const auto marks = tabs_at(p, tabs);
            if (!tick_at(tick, p, marks, length, numbers, clock, price_and_volume)) return false;
            const auto price_at = static_cast<std::uint32_t>(marks[2] + 1 - p);
            start = {head, bits_below(~std::uint64_t{0}, price_at),
                     static_cast<std::uint32_t>(tick.name.size()),
                     static_cast<std::uint32_t>(tick.date.size()), price_at};
            return true;
        }
        tick.name = {p, start.name_size};
        tick.date = {p + start.name_size + 1, start.date_size};
        clock.set(tick);
        const char* const price_end = p + first_bit(tabs & ~start.fields);
        return two_short_decimals(p + start.price_at, price_end - (p + start.price_at),
                                  price_end + 1, p + length - (price_end + 1), numbers,
                                  price_and_volume);
    }

    // The tick of a line whose tabs are `marks`.
    VELLARO_WIDE [[gnu::always_inline]] static bool tick_at(
        Tick& tick, const char* p, const std::array<const char*, 4>& marks, unsigned length,
        const ShortDecimalConstants& numbers, LastClock& clock, Pending& price_and_volume) {
        const auto [name_end, date_end, time_end, price_end] = marks;
        tick.name = between(p, name_end);
        tick.date = between(name_end + 1, date_end);
        // A time of fewer than four bytes reads its tab among them, which is no digit: the
        // clock, which holds digits only, refuses them.
        std::uint32_t hhmm;
        std::memcpy(&hhmm, date_end + 1, 4);
        if (!clock.read(hhmm)) return false;
        clock.set(tick);
        const std::string_view price = between(time_end + 1, price_end);
        const std::string_view volume = between(price_end + 1, p + length);
        return two_short_decimals(price.data(), price.size(), volume.data(), volume.size(), numbers,
                                  price_and_volume);
    }

    // A line longer than a look is cut from the look that ends with its CR, where every tab
    // must lie; the name, cut from that look's start, then starts where the line does.
    static constexpr bool fields_end_long_lines = true;
    static void start_line_at(Tick& tick, const char* line) noexcept {
        tick.name = between(line, tick.name.data() + tick.name.size());
    }

    static Tick cut_other(std::string_view line, char separator) {
        return cut_line(line, separator);
    }
};

#endif

}  // namespace vellaro::tabbed
