#pragma once

// The tabbed layouts, ticker and desc: how their lines are cut. Every cutting kernel finds a
// line's fields and makes its tick here.

#include <cstdint>
#include <cstring>
#include <string_view>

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
    if (!four_digit_time(fields.time, tick.hour, tick.minute)) {
        tick.hour = time_part(text_part(fields.time, 0, 2));
        tick.minute = time_part(text_part(fields.time, 2, 2));
    }
    tick.time = tick_time(tick.hour, tick.minute);
    tick.price = parse_decimal_in(fields.price, readable_end, separator);
    tick.volume = parse_decimal_in(fields.volume, readable_end, separator);
}

Tick cut_line(std::string_view line, char separator);

}  // namespace vellaro::tabbed
