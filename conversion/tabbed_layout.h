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

    // Price and volume are read together.
    VELLARO_WIDE [[gnu::always_inline]] static bool tick(Tick& tick, const char* p,
                                                         std::uint64_t tabs, unsigned length,
                                                         const ShortDecimalConstants& numbers,
                                                         LastClock& clock,
                                                         Pending& price_and_volume) {
        std::array<const char*, 4> marks;
        for (const char*& mark : marks) {
            mark = p + __builtin_ctzll(tabs);  // never 0: four tabs are set
            tabs &= tabs - 1;
        }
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
