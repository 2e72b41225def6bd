// The fixed-notation formatter against a slow reference working on the double's exact
// decimal value: 18 significant digits ties to even, then half away from zero at N
// decimals, no sign on a zero, exponent form from 10^18 up; INF, -INF and NAN, which a
// volume sum can reach, as words.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "check.h"
#include "conversion/numbers.h"
#include "exact_decimal.h"

using namespace vellaro;
using namespace vellaro::fuzz;

namespace {

// Adds one unit in the last kept digit of 0.digits × 10^point.
void round_up(std::string& digits, long& point) {
    std::size_t i = digits.size();
    while (i > 0 && digits[i - 1] == '9') digits[--i] = '0';
    if (i > 0) {
        ++digits[i - 1];
    } else {
        digits.insert(digits.begin(), '1');
        ++point;
    }
}

void to_significant_digits(std::string& digits, long& point, std::size_t count) {
    if (digits.size() <= count) return;
    std::string_view dropped = std::string_view(digits).substr(count);
    bool above_half = dropped[0] > '5' ||
                      (dropped[0] == '5' && dropped.find_first_not_of('0', 1) != std::string::npos);
    bool tie = dropped[0] == '5' && !above_half;
    bool odd = (digits[count - 1] - '0') % 2 == 1;
    digits.resize(count);
    if (above_half || (tie && odd)) round_up(digits, point);
}

void to_decimals(std::string& digits, long& point, int decimals) {
    long keep = point + decimals;
    if (keep >= static_cast<long>(digits.size())) return;
    bool up = keep >= 0 && digits[static_cast<std::size_t>(keep)] >= '5';
    digits.resize(static_cast<std::size_t>(std::max(keep, 0L)));
    if (up) round_up(digits, point);
}

char digit_at(const std::string& digits, long index) {
    return index >= 0 && index < static_cast<long>(digits.size())
               ? digits[static_cast<std::size_t>(index)]
               : '0';
}

std::string reference_fixed(double value, int decimals, char separator) {
    if (std::isnan(value)) return "NAN";  // whatever its sign
    if (std::isinf(value)) return value < 0 ? "-INF" : "INF";
    ExactDecimal exact = exact_decimal(std::fabs(value));
    std::string digits = exact.digits;
    long point = exact.point;
    to_significant_digits(digits, point, 18);
    to_decimals(digits, point, decimals);
    while (!digits.empty() && digits.back() == '0') digits.pop_back();
    std::string text = value < 0 && !digits.empty() ? "-" : "";
    if (!digits.empty() && point > 18) {
        text += digits[0];
        if (digits.size() > 1) text += separator + digits.substr(1);
        return text + "E" + std::to_string(point - 1);
    }
    if (digits.empty()) point = 0;
    if (point <= 0) text += '0';
    for (long i = 0; i < point; ++i) text += digit_at(digits, i);
    if (decimals > 0) text += separator;
    for (long i = point; i < point + decimals; ++i) text += digit_at(digits, i);
    return text;
}

std::int64_t signed_bits(const std::uint8_t* data, int bits) {
    std::uint64_t raw;
    std::memcpy(&raw, data, sizeof raw);
    return static_cast<std::int64_t>(raw << (64 - bits)) >> (64 - bits);
}

// Raw bit patterns reach every exponent; decimal and binary fractions reach the prices
// and the exact ties that matter.
double value_from(const std::uint8_t* data, std::uint8_t mode) {
    switch (mode % 3) {
        case 0: {
            double value;
            std::memcpy(&value, data, sizeof value);
            return value;
        }
        case 1:
            return static_cast<double>(signed_bits(data, 56)) / std::pow(10.0, mode / 3 % 12);
        default:
            return std::ldexp(static_cast<double>(signed_bits(data, 56)), -(mode / 3 % 64));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 11) return 0;
    const double value = value_from(data, data[8]);
    const int decimals = data[9] % 21;
    const char separator = data[10] % 2 == 0 ? '.' : ',';

    std::string got = "kept>";
    append_fixed(got, value, decimals, separator);
    std::string expected = "kept>" + reference_fixed(value, decimals, separator);
    if (got != expected) {
        char shown[40];
        std::snprintf(shown, sizeof shown, "%a", value);
        property_failed(std::string("value ") + shown + " decimals " + std::to_string(decimals) +
                        ": " + printable(got) + ", expected " + printable(expected));
    }
    return 0;
}
