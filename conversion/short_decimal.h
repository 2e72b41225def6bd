#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace vellaro {

// Ten to the power of a short decimal's fraction digits.
inline constexpr double short_decimal_powers[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7};

// short_decimal's value, not yet divided: its digits read as a whole number and the number
// of them after the separator, the power of ten it is divided by.
inline bool short_decimal_parts(const char* text, std::size_t size, char separator,
                                std::uint64_t& whole, unsigned& fraction_digits) noexcept {
    if constexpr (std::endian::native != std::endian::little) return false;
    constexpr std::uint64_t ones = 0x0101010101010101;
    std::uint64_t bytes;
    std::memcpy(&bytes, text, 8);
    // Each digit character becomes its value, and the text moves to the last of the eight
    // places with zeros in front: leading zeros change nothing, and every text is then
    // eight digits long.
    std::uint64_t digits = (bytes ^ (ones * '0')) << (64 - 8 * size);
    // A high half in each byte that is not a digit: one that has one, or that 6 carries
    // out of the low half. (A carry out of a byte above 0xF9 can only mark more.)
    const std::uint64_t others = (digits | (digits + ones * 6)) & (ones * 0xF0);
    fraction_digits = 0;
    if (others != 0) {
        // It may be the separator alone, whose gap is then closed.
        const unsigned at = static_cast<unsigned>(std::countr_zero(others)) & ~7u;
        const std::uint64_t separator_byte = std::uint64_t{0xFF} << at;
        if ((others & ~separator_byte) != 0 ||
            static_cast<unsigned char>(digits >> at) != ((separator ^ '0') & 0xFF)) {
            return false;
        }
        const std::uint64_t before = (std::uint64_t{1} << at) - 1;
        digits = ((digits & before) << 8) | (digits & ~before & ~separator_byte);
        fraction_digits = 7 - at / 8;
    }
    // Pairs, fours and the eight combined, the first digit being the lowest byte.
    std::uint64_t v = (digits * (1 + (10 << 8))) >> 8;
    v = ((v & 0x00FF00FF00FF00FF) * (1 + (100 << 16))) >> 16;
    whole = ((v & 0x0000FFFF0000FFFF) * (1 + (10000ULL << 32))) >> 32;
    return true;
}

// A decimal text of 1 to 8 bytes in the plain form, digits with at most one separator
// (',' or '.'; the separator alone is 0), read from 8 bytes that may all be read: all of
// them tested and converted at once, with no branch on each character. False for any other
// text, which is then left to parse_decimal; otherwise the same value as parse_decimal gives.
inline bool short_decimal(const char* text, std::size_t size, char separator,
                          double& value) noexcept {
    std::uint64_t whole;
    unsigned fraction_digits;
    if (!short_decimal_parts(text, size, separator, whole, fraction_digits)) return false;
    value = static_cast<double>(whole);
    if (fraction_digits > 0) value /= short_decimal_powers[fraction_digits];
    return true;
}

}  // namespace vellaro
