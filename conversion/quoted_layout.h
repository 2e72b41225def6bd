#pragma once

// The quoted layout: how its lines are cut. Every cutting kernel finds a line's fields and
// makes its tick here.

#include <cstddef>
#include <string_view>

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
    tick.hour = time_part(text_part(fields.stamp, hour_at, 2));
    tick.minute = time_part(text_part(fields.stamp, minute_at, 2));
    tick.time = tick_time(tick.hour, tick.minute);
}

Tick cut_line(std::string_view line, char separator);

}  // namespace vellaro::quoted
