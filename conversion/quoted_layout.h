#pragma once

// The quoted layout: how its lines are cut. Every cutting kernel finds a line's fields and
// makes its tick here.

#include <array>
#include <bit>
#include <cstddef>
#include <string_view>

#include "cutting/wide_clock.h"
#include "cutting/wide_lines.h"
#include "layouts.h"
#include "line_fields.h"
#include "numbers.h"

namespace vellaro::quoted {

// The first field, the stamp: a quote, an 8-byte date, one byte, the hour's two digits, one
// byte, the minute's two digits, and anything after (seconds, the closing quote).
constexpr std::size_t date_at = 1;
constexpr std::size_t date_size = 8;
constexpr std::size_t hour_at = date_at + date_size + 1;
constexpr std::size_t minute_at = hour_at + 3;

// The fields of a data line, as cutting takes them: the stamp, and the price with its
// quotes; the rest of the line is never read.
struct Fields {
    std::string_view stamp;
    std::string_view quoted_price;
};

inline Fields take_fields(std::string_view line) noexcept {
    Fields fields;
    fields.stamp = take_field(line, ',');
    fields.quoted_price = take_field(line, ',');
    return fields;
}

// The price text: the second field without its first and last byte.
inline std::string_view price_text(std::string_view quoted_price) noexcept {
    return quoted_price.size() < 2 ? std::string_view()
                                   : quoted_price.substr(1, quoted_price.size() - 2);
}

// The tick of a line's fields; the text they lie in may be read up to readable_end. The
// price is read before the time is made. Always inlined: passed through memory, the fields
// would be read back before their stores land.
[[gnu::always_inline]] inline void make_tick(Tick& tick, const Fields& fields,
                                             const char* readable_end, char separator) {
    tick.price = parse_decimal_in(price_text(fields.quoted_price), readable_end, separator);
    tick.date = text_part(fields.stamp, date_at, date_size);
    tick.time = tick_time(time_part(text_part(fields.stamp, hour_at, 2)),
                          time_part(text_part(fields.stamp, minute_at, 2)));
}

Tick cut_line(std::string_view line, char separator);

#if VELLARO_HAS_WIDE_LINES

// The AVX2 kernel's cut of this layout's usual lines, from looks at 64 bytes. Every field
// of the tick but the price is set here, in place: the tick's room was not cleared. A line of the
// usual form lies in the 64 bytes looked at, with 8 more bytes readable after them. Its tick comes
// without price and volume, which are given as quotients (Pending) for the loop to divide. The tick
// is false, with the tick partly set, where the time or a number is not of its plain form: the line
// is then cut as cut_line cuts it, so that this path holds little beyond what it needs. Two commas
// or more (later ones are in the fields it does not read), a stamp of 15 bytes or more whose hour
// and minute are two digits each, and a quoted price of 1 to 8 bytes. The date is the stamp's 8
// bytes after its first.
struct WideForm {
    static constexpr char mark = ',';

    // The price alone: the volume stays 0.
    struct Pending {
        double dividend;
        double divisor;

        static Pending none() noexcept { return {0, 1}; }
        void store(double* price) const noexcept { *price = dividend / divisor; }
    };

    VELLARO_WIDE static bool marks_fit(std::uint64_t commas) noexcept {
        return std::popcount(commas) >= 2;
    }

    VELLARO_WIDE [[gnu::always_inline]] static bool tick(Tick& tick, const char* p,
                                                         std::uint64_t commas, unsigned,
                                                         const ShortDecimalConstants& numbers,
                                                         LastClock& clock, Pending& pending_price) {
        const char* const stamp_end = p + __builtin_ctzll(commas);
        const char* const price_end = p + __builtin_ctzll(commas & (commas - 1));
        const char* const price = stamp_end + 2;  // inside the quotes, whatever they are
        const std::ptrdiff_t price_size = price_end - 1 - price;
        if (stamp_end - p < std::ptrdiff_t{minute_at + 2} || price_size < 1 || price_size > 8) {
            return false;
        }
        // The hour's two bytes, then the minute's, one byte after them.
        static_assert(minute_at == hour_at + 3);
        std::uint64_t stamp_clock;
        std::memcpy(&stamp_clock, p + hour_at, 8);
        const auto hhmm =
            static_cast<std::uint32_t>((stamp_clock & 0xFFFF) | ((stamp_clock >> 8) & 0xFFFF0000));
        if (!clock.read(hhmm)) return false;
        clock.set(tick);
        tick.name = {};
        tick.date = between(p + date_at, p + date_at + date_size);
        tick.volume = 0;
        return one_short_decimal(price, static_cast<std::size_t>(price_size), numbers,
                                 pending_price.dividend, pending_price.divisor);
    }

    // Nothing is carried from line to line but the clock.
    struct Start {};
    VELLARO_WIDE static Start no_start() noexcept { return {}; }

    VELLARO_WIDE [[gnu::always_inline]] static bool tick(Tick& tick, const char* p, __m256i,
                                                         std::uint64_t commas, unsigned length,
                                                         const ShortDecimalConstants& numbers,
                                                         LastClock& clock, Start&,
                                                         Pending& pending_price) {
        return WideForm::tick(tick, p, commas, length, numbers, clock, pending_price);
    }

    // A line longer than a look is cut from the look at its start: nothing after the price
    // is read.
    static constexpr bool fields_end_long_lines = false;

    static Tick cut_other(std::string_view line, char separator) {
        return cut_line(line, separator);
    }
};

#endif

}  // namespace vellaro::quoted
