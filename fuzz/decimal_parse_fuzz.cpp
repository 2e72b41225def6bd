// The decimal parse against its rule: a text the rule accepts gives the nearest double
// (checked exactly against the neighbouring midpoints), and any other text, or one whose
// value is beyond the doubles, fails with the message that quotes it.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "check.h"
#include "conversion/cutting/wide_lines.h"
#include "conversion/numbers.h"
#include "exact_decimal.h"
#include "vellaro/failure.h"

using namespace vellaro;
using namespace vellaro::fuzz;

namespace {

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// A text read by the rule: valid, and then ±digits × 10^exponent.
struct ReadDecimal {
    bool valid = false;
    // Set for zero as well, since "-0" has to come back as a negative zero.
    bool negative = false;
    std::string digits;  // without leading zeros; empty for zero
    long long exponent = 0;
};

// Leaves `at` on the first byte past the digits and gives 0 when there are none. Once the value
// reaches 10^12, further digits are passed over but not added, so it stays below 10^13 and cannot
// overflow, while a very long exponent still counts as well formed.
long long saturated_digits(std::string_view text, std::size_t& at) {
    long long value = 0;
    for (; at < text.size() && is_digit(text[at]); ++at) {
        if (value < 1'000'000'000'000LL) value = value * 10 + (text[at] - '0');
    }
    return value;
}

// Each step moves `at` past what it takes, so their order is the grammar. With ',' as the
// separator, " -1,50e3" gives negative, digits "150" and exponent 3 - 2 = 1, that is -150 × 10^1.
ReadDecimal read_by_rule(std::string_view text, char separator) {
    ReadDecimal read;
    std::size_t at = 0;
    auto skip_blanks = [&] {
        while (at < text.size() && text[at] == ' ') ++at;
    };
    auto take_digits = [&] {
        std::size_t from = at;
        while (at < text.size() && is_digit(text[at])) ++at;
        return text.substr(from, at - from);
    };
    skip_blanks();
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) read.negative = text[at++] == '-';
    std::string_view integer = take_digits();
    std::string_view fraction;
    bool has_separator = at < text.size() && text[at] == separator;
    if (has_separator) {
        ++at;
        fraction = take_digits();
    }
    // A separator alone will do: "." is a valid zero with separator '.', while "+" and "e5" are
    // refused.
    if (integer.empty() && !has_separator) return read;
    long long exponent = 0;
    if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
        ++at;
        bool negative = at < text.size() && text[at] == '-';
        if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
        // Digits may be missing here, so "1e" and "1e-" read as exponent 0.
        exponent = saturated_digits(text, at);
        if (negative) exponent = -exponent;
    }
    skip_blanks();
    read.valid = at == text.size();
    read.digits = std::string(integer) + std::string(fraction);
    // With nothing but zeros the search gives npos and the erase empties the string, the mark of
    // zero that expected_outcome looks for.
    read.digits.erase(0, read.digits.find_first_not_of('0'));
    read.exponent = exponent - static_cast<long long>(fraction.size());
    return read;
}

// True when d is the double nearest to digits × 10^exponent, ties to even.
bool is_nearest(const BigUnsigned& digits, long exponent, double d) {
    // Zero is right up to and including 2^-1075, half the smallest subnormal, since the tie goes
    // to the even neighbour.
    if (d == 0) return compare_scaled(digits, exponent, BigUnsigned(1), -1075) <= 0;
    BinaryValue binary = binary_value(d);
    const std::uint64_t m = binary.mantissa;
    const bool even = m % 2 == 0;
    // With d = m × 2^e, the midpoint to the next double up is (2m + 1) × 2^(e - 1). A value
    // exactly on it belongs to d only when m is even.
    int above = compare_scaled(digits, exponent, BigUnsigned(2 * m + 1), binary.exponent - 1);
    if (above > 0 || (above == 0 && !even)) return false;
    // Just below a power of two the doubles lie half as far apart, so that midpoint is a quarter
    // step away: for d = 1 it is 1 - 2^-54. At exponent -1074 the spacing no longer shrinks.
    bool narrow_below = m == std::uint64_t{1} << 52 && binary.exponent > -1074;
    int below = narrow_below
                    ? compare_scaled(digits, exponent, BigUnsigned(4 * m - 1), binary.exponent - 2)
                    : compare_scaled(digits, exponent, BigUnsigned(2 * m - 1), binary.exponent - 1);
    return below > 0 || (below == 0 && even);
}

// At or past the midpoint between the largest double and 2^1024.
bool rounds_to_infinity(const BigUnsigned& digits, long exponent) {
    // In units of 2^970 the largest double is 2^54 - 2 and 2^1024 is 2^54, so the midpoint is 2^54
    // - 1. A tie goes up because the largest double's mantissa is odd.
    return compare_scaled(digits, exponent, BigUnsigned((std::uint64_t{1} << 54) - 1), 970) >= 0;
}

enum class Expected { refused, zero, nearest };

Expected expected_outcome(const ReadDecimal& read) {
    if (!read.valid) return Expected::refused;
    if (read.digits.empty()) return Expected::zero;
    // The value is at least 10^(magnitude - 1) and below 10^magnitude: "1e400" has magnitude 401,
    // beyond the doubles, and under -330 it must round to zero. Settling both here keeps huge
    // exponents out of the exact arithmetic.
    long long magnitude = static_cast<long long>(read.digits.size()) + read.exponent;
    if (magnitude > 310) return Expected::refused;
    if (magnitude < -330) return Expected::zero;
    BigUnsigned digits = BigUnsigned::from_digits(read.digits);
    if (rounds_to_infinity(digits, static_cast<long>(read.exponent))) return Expected::refused;
    return Expected::nearest;
}

// The two-at-once read of a short text, paired with a plain one and then with itself,
// where the processor has it: what it takes must be what parse_decimal gives.
void check_two_at_once(std::string_view text, char separator, bool accepted, double got,
                       const std::string& context) {
#if VELLARO_HAS_WIDE_LINES
    if (!wide_lines_supported() || text.empty() || text.size() > 8) return;
    char padded[8] = {};
    std::memcpy(padded, text.data(), text.size());
    const char one[8] = {'1'};
    double values[2];
    // A false return is no failure, since only a pair that was taken is compared. The partner's 1
    // is checked too, so that values mixed up between the two places show.
    if (two_short_decimals(padded, text.size(), one, 1, separator, values) &&
        (!accepted || values[0] != got || values[1] != 1)) {
        property_failed(context + ": read two at a time, not as parse_decimal reads it");
    }
    // The same text in both places tests the second one as well.
    if (two_short_decimals(padded, text.size(), padded, text.size(), separator, values) &&
        (!accepted || values[0] != got || values[1] != got)) {
        property_failed(context + ": read with itself, not as parse_decimal reads it");
    }
#else
    (void)text, (void)separator, (void)accepted, (void)got, (void)context;
#endif
}

// The refusal's message quotes the text: as it stands when it is short printable ASCII,
// and in any case on one line, without control bytes, and short.
void check_refusal(std::string_view text, const std::string& message, const std::string& context) {
    constexpr std::string_view end = "' is not a valid floating point value";
    // The ending itself starts with a quote, so a message of the ending alone passes the first two
    // tests; the size test keeps the length below from wrapping round.
    if (!message.starts_with('\'') || !message.ends_with(end) || message.size() < 1 + end.size()) {
        property_failed(context + ": message " + printable(message));
    }
    const std::string_view quoted =
        std::string_view(message).substr(1, message.size() - 1 - end.size());
    // An empty text counts as plain, so its message must quote nothing.
    const bool plain = text.size() <= 60 && std::all_of(text.begin(), text.end(), [](char c) {
                           return c >= 0x20 && c < 0x7F;
                       });
    if ((plain && quoted != text) || !shown_quietly(quoted)) {
        property_failed(context + ": message " + printable(message));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // One byte is enough: it chooses the separator and leaves an empty text to parse.
    if (size == 0) return 0;
    const char separator = data[0] % 2 == 0 ? '.' : ',';
    std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    const std::string context = "text " + printable(text) + " separator '" + separator + "'";

    bool accepted = false;
    double got = 0;
    std::string message;
    try {
        got = parse_decimal(text, separator);
        accepted = true;
    } catch (const Failure& failure) {
        message = failure.message();
    }

    // Done before the outcome is judged, so that a text parse_decimal refuses is also tried here.
    check_two_at_once(text, separator, accepted, got, context);

    ReadDecimal read = read_by_rule(text, separator);
    Expected expected = expected_outcome(read);
    if (expected == Expected::refused) {
        if (accepted) property_failed(context + ": accepted, should fail");
        check_refusal(text, message, context);
        return 0;
    }
    if (!accepted) property_failed(context + ": refused with " + printable(message));
    // The sign is checked apart because the tests below ignore it: -0 equals 0, and is_nearest
    // gets the absolute value.
    if (!std::isfinite(got) || std::signbit(got) != read.negative) {
        property_failed(context + ": wrong sign or not finite");
    }
    bool right = expected == Expected::zero
                     ? got == 0
                     : is_nearest(BigUnsigned::from_digits(read.digits),
                                  static_cast<long>(read.exponent), std::fabs(got));
    if (!right) {
        char shown[40];
        std::snprintf(shown, sizeof shown, "%.17g", got);
        property_failed(context + ": gives " + shown + ", not the nearest double");
    }
    return 0;
}
