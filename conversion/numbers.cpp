#include "numbers.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

#include "float_text.h"
#include "vellaro/failure.h"
#include "vellaro/shown_text.h"

namespace vellaro {
namespace {

bool is_digit(char c) noexcept {
    return c >= '0' && c <= '9';
}

int hex_value(char c) noexcept {
    if (is_digit(c)) return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// ---- decimal parse ----

// The pieces of a syntactically valid decimal text.
struct DecimalParts {
    bool negative = false;
    std::string_view integer_digits;
    std::string_view fraction_digits;
    long exponent = 0;
};

constexpr long exponent_ceiling = 100000;  // far past any double, small enough not to overflow

bool split_decimal(std::string_view text, char separator, DecimalParts& parts) noexcept {
    const char* p = text.data();
    const char* const end = p + text.size();
    while (p < end && *p == ' ') ++p;
    if (p < end && (*p == '+' || *p == '-')) parts.negative = *p++ == '-';
    const char* digits = p;
    while (p < end && is_digit(*p)) ++p;
    parts.integer_digits = {digits, static_cast<size_t>(p - digits)};
    bool has_separator = p < end && *p == separator;
    if (has_separator) {
        digits = ++p;
        while (p < end && is_digit(*p)) ++p;
        parts.fraction_digits = {digits, static_cast<size_t>(p - digits)};
    }
    if (parts.integer_digits.empty() && !has_separator) return false;
    if (p < end && (*p == 'e' || *p == 'E')) {
        ++p;
        bool negative_exponent = false;
        if (p < end && (*p == '+' || *p == '-')) negative_exponent = *p++ == '-';
        long exponent = 0;
        for (; p < end && is_digit(*p); ++p) {
            if (exponent < exponent_ceiling) exponent = exponent * 10 + (*p - '0');
        }
        parts.exponent = negative_exponent ? -exponent : exponent;
    }
    while (p < end && *p == ' ') ++p;
    return p == end;
}

constexpr std::array<double, 23> exact_powers = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                                 1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                                 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// Exact when the digits fit a double's mantissa and the power of ten is exact: one
// correctly rounded multiplication or division. Most prices and volumes take this path.
bool fast_value(const DecimalParts& parts, double& value) noexcept {
    std::uint64_t mantissa = 0;
    int significant = 0;
    for (std::string_view digits : {parts.integer_digits, parts.fraction_digits}) {
        for (char c : digits) {
            if (significant == 0 && c == '0') continue;
            if (++significant > 15) return false;
            mantissa = mantissa * 10 + static_cast<unsigned>(c - '0');
        }
    }
    long exponent = parts.exponent - static_cast<long>(parts.fraction_digits.size());
    if (mantissa == 0) {
        value = 0.0;
    } else if (exponent >= 0 && exponent <= 22) {
        value = static_cast<double>(mantissa) * exact_powers[exponent];
    } else if (exponent < 0 && exponent >= -22) {
        value = static_cast<double>(mantissa) / exact_powers[-exponent];
    } else {
        return false;
    }
    if (parts.negative) value = -value;
    return true;
}

// Digits with at most one separator and at most 15 digits in all: the form of nearly every
// price and volume, read in one pass. Gives what fast_value gives for the same text.
bool plain_value(std::string_view text, char separator, double& value) noexcept {
    if (separator != ',' && separator != '.') return false;
    if (text.empty() || text.size() > 16) return false;
    const char* p = text.data();
    const char* const end = p + text.size();
    std::uint64_t mantissa = 0;
    for (; p != end && is_digit(*p); ++p)
        mantissa = mantissa * 10 + static_cast<unsigned>(*p - '0');
    std::size_t digits = static_cast<std::size_t>(p - text.data());
    std::size_t fraction_digits = 0;
    if (p != end) {
        if (*p != separator) return false;
        const char* fraction = ++p;
        for (; p != end && is_digit(*p); ++p) {
            mantissa = mantissa * 10 + static_cast<unsigned>(*p - '0');
        }
        if (p != end) return false;
        fraction_digits = static_cast<std::size_t>(p - fraction);
        digits += fraction_digits;
    }
    if (digits == 0 || digits > 15) return false;
    value = static_cast<double>(mantissa);
    if (fraction_digits > 0) value /= exact_powers[fraction_digits];
    return true;
}

// Where the first significant digit stands: the value lies below 10^magnitude.
long decimal_magnitude(const DecimalParts& parts) noexcept {
    size_t first = parts.integer_digits.find_first_not_of('0');
    if (first != std::string_view::npos) {
        return static_cast<long>(parts.integer_digits.size() - first) + parts.exponent;
    }
    first = parts.fraction_digits.find_first_not_of('0');
    if (first == std::string_view::npos) return 0;
    return parts.exponent - static_cast<long>(first);
}

// Any other valid text: rebuilt as digits and an exponent, with no point, and rounded
// exactly by nearest_double.
bool slow_value(const DecimalParts& parts, double& value) {
    std::string text;
    text.reserve(parts.integer_digits.size() + parts.fraction_digits.size() + 24);
    text += '0';  // harmless before the digits, and stands for no digits at all
    text += parts.integer_digits;
    text += parts.fraction_digits;
    text += 'e';
    text += std::to_string(parts.exponent - static_cast<long>(parts.fraction_digits.size()));
    if (!nearest_double(text, value)) {
        // Too small for a double reads as zero; too large has no value.
        if (decimal_magnitude(parts) > 0) return false;
        value = 0.0;
    }
    if (parts.negative) value = -value;
    return std::isfinite(value);
}

// Every other text, valid or not. Kept out of line so that the plain path stays light.
[[gnu::noinline]] double parse_any_decimal(std::string_view text, char separator) {
    DecimalParts parts;
    double value = 0.0;
    if (split_decimal(text, separator, parts) &&
        (fast_value(parts, value) || slow_value(parts, value))) {
        return value;
    }
    // The text comes from the input: shown on one line, without control bytes, and cut.
    std::string message = "'";
    append_shown_field(message, text);
    message += "' is not a valid floating point value";
    throw Failure(message);
}

// ---- fixed notation ----

// A non-negative decimal 0.digits × 10^point: 18 significant digits and room for a carry,
// so that formatting a bar allocates nothing.
struct Decimal {
    std::array<char, 20> digits{};
    std::size_t count = 0;
    int point = 0;

    std::string_view text() const noexcept { return {digits.data(), count}; }
};

Decimal eighteen_digits(double magnitude) {
    char buffer[40];
    std::string_view text = scientific_17(magnitude, buffer);
    size_t e = text.find('e');
    Decimal decimal;
    for (char c : text.substr(0, e)) {
        if (is_digit(c) && decimal.count < decimal.digits.size())
            decimal.digits[decimal.count++] = c;
    }
    std::string_view exponent = text.substr(e + 1);
    if (exponent.starts_with('+')) exponent.remove_prefix(1);
    std::from_chars(exponent.data(), exponent.data() + exponent.size(), decimal.point);
    ++decimal.point;
    return decimal;
}

void round_half_up(Decimal& decimal, int decimals) {
    long keep = static_cast<long>(decimal.point) + decimals;
    if (keep >= static_cast<long>(decimal.count)) return;
    if (keep < 0) {
        decimal.count = 0;
        return;
    }
    bool up = decimal.digits[static_cast<size_t>(keep)] >= '5';
    decimal.count = static_cast<size_t>(keep);
    for (size_t i = decimal.count; up && i-- > 0;) {
        up = decimal.digits[i] == '9';
        decimal.digits[i] = up ? '0' : static_cast<char>(decimal.digits[i] + 1);
    }
    if (up) {  // all nines: fewer than 18 digits were kept, so the carry has room
        std::copy_backward(decimal.digits.begin(), decimal.digits.begin() + decimal.count,
                           decimal.digits.begin() + decimal.count + 1);
        decimal.digits[0] = '1';
        ++decimal.count;
        ++decimal.point;
    }
}

char digit_at(const Decimal& decimal, int index) {
    if (index < 0 || index >= static_cast<int>(decimal.count)) return '0';
    return decimal.digits[static_cast<size_t>(index)];
}

void append_exponent_form(std::string& out, Decimal decimal, char separator) {
    while (decimal.count > 1 && decimal.digits[decimal.count - 1] == '0') --decimal.count;
    out += decimal.digits[0];
    if (decimal.count > 1) {
        out += separator;
        out.append(decimal.text().substr(1));
    }
    out += 'E';
    char exponent[16];
    auto written = std::to_chars(exponent, exponent + sizeof exponent, decimal.point - 1);
    out.append(exponent, written.ptr);
}

void append_fixed_form(std::string& out, const Decimal& decimal, int decimals, char separator) {
    if (decimal.point <= 0) out += '0';
    for (int i = 0; i < decimal.point; ++i) out += digit_at(decimal, i);
    if (decimals <= 0) return;
    out += separator;
    for (int i = decimal.point; i < decimal.point + decimals; ++i) out += digit_at(decimal, i);
}

// The usual bar value: a magnitude below 1E9 with at most four decimals that does not lie
// near a tie at its last decimal. The value scaled by 10^decimals is then within 0.003 of
// its exact decimal, both before and after the rounding to 18 digits, so the nearest
// whole number of units is what both roundings give. False, writing nothing, otherwise.
bool append_fixed_plain(std::string& out, double value, int decimals, char separator) {
    static constexpr std::uint64_t scales[] = {1, 10, 100, 1000, 10000};
    if (decimals < 0 || decimals > 4 || !(std::fabs(value) < 1e9)) return false;
    const std::uint64_t scale = scales[decimals];
    const double scaled = std::fabs(value) * static_cast<double>(scale);
    const double whole = std::floor(scaled);
    const double fraction = scaled - whole;
    if (fraction > 0.49 && fraction < 0.51) return false;
    const std::uint64_t units = static_cast<std::uint64_t>(whole) + (fraction > 0.5 ? 1 : 0);
    char text[32];
    char* end = text;
    if (value < 0 && units != 0) *end++ = '-';
    end = std::to_chars(end, text + sizeof text, units / scale).ptr;
    if (decimals > 0) {
        *end++ = separator;
        std::uint64_t rest = units % scale;
        for (int i = decimals - 1; i >= 0; --i, rest /= 10)
            end[i] = static_cast<char>('0' + rest % 10);
        end += decimals;
    }
    out.append(text, static_cast<std::size_t>(end - text));
    return true;
}

}  // namespace

std::uint16_t parse_int_or_zero(std::string_view text) noexcept {
    // The time fields' usual two digits.
    if (text.size() == 2 && is_digit(text[0]) && is_digit(text[1])) {
        return static_cast<std::uint16_t>((text[0] - '0') * 10 + (text[1] - '0'));
    }
    size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    std::string_view rest = text.substr(i);
    bool negative = false;
    int base = 10;
    if (rest.starts_with('+') || rest.starts_with('-')) {
        negative = rest[0] == '-';
        rest.remove_prefix(1);
    } else if (rest.starts_with('$') || rest.starts_with('x') || rest.starts_with('X')) {
        base = 16;
        rest.remove_prefix(1);
    } else if (rest.starts_with("0x") || rest.starts_with("0X")) {
        base = 16;
        rest.remove_prefix(2);
    }
    if (rest.empty()) return 0;
    const std::int64_t limit = negative ? 0x80000000LL : 0x7FFFFFFFLL;
    std::int64_t value = 0;
    for (char c : rest) {
        int digit = base == 16 ? hex_value(c) : (is_digit(c) ? c - '0' : -1);
        if (digit < 0) return 0;
        value = value * base + digit;
        if (value > limit) return 0;
    }
    return static_cast<std::uint16_t>(negative ? -value : value);
}

double parse_decimal(std::string_view text, char separator) {
    double value = 0.0;
    if (plain_value(text, separator, value)) return value;
    return parse_any_decimal(text, separator);
}

void append_fixed(std::string& out, double value, int decimals, char separator) {
    if (std::isnan(value)) {
        out += "NAN";
        return;
    }
    if (std::isinf(value)) {
        out += value < 0 ? "-INF" : "INF";
        return;
    }
    if (append_fixed_plain(out, value, decimals, separator)) return;
    Decimal decimal = eighteen_digits(std::fabs(value));
    round_half_up(decimal, decimals);
    bool zero = decimal.text().find_first_not_of('0') == std::string_view::npos;
    if (value < 0 && !zero) out += '-';
    if (zero) decimal.point = 0;
    if (decimal.point > 18) {
        append_exponent_form(out, decimal, separator);
    } else {
        append_fixed_form(out, decimal, decimals, separator);
    }
}

}  // namespace vellaro
