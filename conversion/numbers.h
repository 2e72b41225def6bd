#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "short_decimal.h"

namespace vellaro {

// Integer text as the time fields use it: leading blanks, then a signed decimal or an
// unsigned hexadecimal ($, x, X, 0x, 0X) number that fits 32 bits and ends the text.
// Anything else gives 0. The result wraps into 16 bits, so "-1" gives 65535.
std::uint16_t parse_int_or_zero(std::string_view text) noexcept;

// Decimal text with the given separator, rounded to the nearest double. Fails with
// "'<text>' is not a valid floating point value", the text as passed and as a message
// shows an input's text (append_shown_field).
double parse_decimal(std::string_view text, char separator);

// parse_decimal for a text in a buffer that may be read up to readable_end, which lets a
// short text be read eight bytes at a time.
inline double parse_decimal_in(std::string_view text, const char* readable_end, char separator) {
    double value;
    if (text.size() - 1 < 8 && readable_end - text.data() >= 8 &&  // 1 to 8 bytes
        (separator == ',' || separator == '.') &&
        short_decimal(text.data(), text.size(), separator, value)) {
        return value;
    }
    return parse_decimal(text, separator);
}

// Appends value in fixed notation with `decimals` decimals: first taken to 18 significant
// digits (ties to even), then rounded half away from zero; exponent form from 1E18 up.
void append_fixed(std::string& out, double value, int decimals, char separator);

}  // namespace vellaro
