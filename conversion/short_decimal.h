#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace vellaro {

// A decimal text of 1 to 8 bytes in the plain form, digits with at most one separator
// (',' or '.'), read from 8 bytes that may all be read: all of them tested and converted
// at once, with no branch on each character. False for any other text, which is then left
// to parse_decimal; otherwise the same value as parse_decimal gives.
inline bool short_decimal(const char* text, std::size_t size, char separator,
                          double& value) noexcept {
    if constexpr (std::endian::native != std::endian::little) return false;
    static constexpr double powers[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7};
    constexpr std::uint64_t ones = 0x0101010101010101;
    auto low_bytes = [](std::size_t count) { return ~std::uint64_t{0} >> (64 - 8 * count); };
    std::uint64_t bytes;
    std::memcpy(&bytes, text, 8);
    std::uint64_t digits = bytes ^ (ones * '0');  // each digit character becomes its value
    std::uint64_t in_text = low_bytes(size);
    // A high half in each byte that is not a digit: one that has one, or that 6 carries
    // out of the low half. (A carry out of a byte above 0xF9 can only mark more.)
    constexpr std::uint64_t high_halves = ones * 0xF0;
    std::uint64_t others = ((digits & high_halves) | ((digits + ones * 6) & high_halves)) & in_text;
    std::size_t fraction_digits = 0;
    if (others != 0) {
        // It may be the separator alone, whose gap is then closed.
        auto at = static_cast<unsigned>(std::countr_zero(others)) / 8;
        std::uint64_t separator_byte = std::uint64_t{0xFF} << 8 * at;
        if (text[at] != separator || (others & ~separator_byte) != 0) return false;
        std::uint64_t before = digits & ((std::uint64_t{1} << 8 * at) - 1);
        digits = before | (digits >> 8 * at >> 8 << 8 * at);
        fraction_digits = size - 1 - at;
        if (--size == 0) return false;
        in_text >>= 8;
    }
    digits &= in_text;
    // Leading zeros in front, then pairs, fours and the eight combined.
    std::uint64_t v = digits << 8 * (8 - size);
    v = (v * 10 + (v >> 8)) & 0x00FF00FF00FF00FF;
    v = (v * 100 + (v >> 16)) & 0x0000FFFF0000FFFF;
    v = (v * 10000 + (v >> 32)) & 0x00000000FFFFFFFF;
    value = static_cast<double>(v);
    if (fraction_digits > 0) value /= powers[fraction_digits];
    return true;
}

}  // namespace vellaro
