// The time fields' integer parse against a reference written straight from its rule.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "check.h"
#include "conversion/numbers.h"

using namespace vellaro;
using namespace vellaro::fuzz;

namespace {

std::optional<int> digit_value(char c, int base) {
    int value = -1;
    if (c >= '0' && c <= '9') value = c - '0';
    if (c >= 'a' && c <= 'f') value = c - 'a' + 10;
    if (c >= 'A' && c <= 'F') value = c - 'A' + 10;
    if (value < 0 || value >= base) return std::nullopt;
    return value;
}

// Blanks, then a signed decimal or an unsigned hexadecimal number that fits 32 bits and
// ends the text; anything else is 0. Kept in 16 bits.
std::uint16_t reference_int(std::string_view text) {
    std::size_t start = text.find_first_not_of(' ');
    text = start == std::string_view::npos ? std::string_view() : text.substr(start);
    bool negative = false;
    int base = 10;
    if (text.starts_with('-') || text.starts_with('+')) {
        negative = text[0] == '-';
        text.remove_prefix(1);
    } else if (text.starts_with("0x") || text.starts_with("0X")) {
        base = 16;
        text.remove_prefix(2);
    } else if (text.starts_with('$') || text.starts_with('x') || text.starts_with('X')) {
        base = 16;
        text.remove_prefix(1);
    }
    if (text.empty()) return 0;
    long long value = 0;
    for (char c : text) {
        std::optional<int> digit = digit_value(c, base);
        if (!digit) return 0;
        value = value * base + *digit;
        if (value > (1LL << 40)) return 0;  // far past 32 bits either way
    }
    if (negative) value = -value;
    if (value < INT32_MIN || value > INT32_MAX) return 0;
    return static_cast<std::uint16_t>(static_cast<std::int32_t>(value));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    std::uint16_t got = parse_int_or_zero(text);
    std::uint16_t expected = reference_int(text);
    if (got != expected) {
        property_failed("text " + printable(text) + " gives " + std::to_string(got) +
                        ", expected " + std::to_string(expected));
    }
    return 0;
}
