/*
 * Does exact arithmetic on whole numbers of any size, so that a decimal and a double can be
 * compared or converted without rounding. A number is a list of 32-bit limbs, lowest first, with
 * no zero limb at the top; zero is the empty list, and compare depends on this form. binary_value
 * splits a double into a mantissa and a power of two, which exact_decimal turns into decimal
 * digits, while compare_scaled brings a decimal and a binary value to a common scale.
 */
#include "exact_decimal.h"

#include <algorithm>
#include <cstring>

namespace vellaro::fuzz {

BigUnsigned::BigUnsigned(std::uint64_t value) {
    for (; value != 0; value >>= 32) limbs_.push_back(static_cast<std::uint32_t>(value));
}

// Takes only '0' to '9', unchecked. Leading zeros add no limbs, and an empty text gives zero.
BigUnsigned BigUnsigned::from_digits(std::string_view digits) {
    BigUnsigned result;
    for (char c : digits) {
        result.multiply(10);
        result.add(static_cast<std::uint32_t>(c - '0'));
    }
    return result;
}

void BigUnsigned::multiply(std::uint32_t factor) {
    std::uint64_t carry = 0;
    for (std::uint32_t& limb : limbs_) {
        // Cannot overflow: (2^32 - 1)^2 + 2^32 - 1 is still below 2^64.
        std::uint64_t product = std::uint64_t{limb} * factor + carry;
        limb = static_cast<std::uint32_t>(product);
        carry = product >> 32;
    }
    if (carry != 0) limbs_.push_back(static_cast<std::uint32_t>(carry));
    // A factor of 0 leaves zero limbs, which have to go.
    trim();
}

void BigUnsigned::add(std::uint32_t addend) {
    std::uint64_t carry = addend;
    for (std::size_t i = 0; carry != 0; ++i) {
        if (i == limbs_.size()) limbs_.push_back(0);
        std::uint64_t sum = std::uint64_t{limbs_[i]} + carry;
        limbs_[i] = static_cast<std::uint32_t>(sum);
        carry = sum >> 32;
    }
}

void BigUnsigned::multiply_by_power_of_ten(unsigned exponent) {
    // 10^n is 5^n × 2^n, and the power of two is a mere shift.
    multiply_by_power_of_five(exponent);
    shift_left(exponent);
}

void BigUnsigned::multiply_by_power_of_five(unsigned exponent) {
    // The largest power of five that fits in 32 bits, so 13 factors cost one pass.
    constexpr std::uint32_t five_to_13 = 1220703125;
    for (; exponent >= 13; exponent -= 13) multiply(five_to_13);
    std::uint32_t rest = 1;
    while (exponent-- > 0) rest *= 5;
    multiply(rest);
}

void BigUnsigned::shift_left(unsigned bits) {
    // Limbs put into an empty list would give zero a second form.
    if (is_zero()) return;
    limbs_.insert(limbs_.begin(), bits / 32, 0);
    unsigned shift = bits % 32;
    // Has to leave here, since shifting a 32-bit limb by 32 - 0 is undefined.
    if (shift == 0) return;
    std::uint32_t carry = 0;
    for (std::uint32_t& limb : limbs_) {
        std::uint32_t next = limb >> (32 - shift);
        limb = (limb << shift) | carry;
        carry = next;
    }
    if (carry != 0) limbs_.push_back(carry);
}

// Long division in place from the top limb, giving back the remainder. As the remainder stays
// below the divisor, each quotient fits in one limb. The divisor must not be 0.
std::uint32_t BigUnsigned::divide(std::uint32_t divisor) {
    std::uint64_t remainder = 0;
    for (std::size_t i = limbs_.size(); i-- > 0;) {
        std::uint64_t current = (remainder << 32) | limbs_[i];
        limbs_[i] = static_cast<std::uint32_t>(current / divisor);
        remainder = current % divisor;
    }
    trim();
    return static_cast<std::uint32_t>(remainder);
}

std::string BigUnsigned::digits() const {
    if (is_zero()) return "0";
    BigUnsigned rest = *this;
    std::string reversed;
    while (!rest.is_zero()) {
        std::uint32_t chunk = rest.divide(1000000000);
        // Each chunk gives nine digits, zeros included, or inner zeros would be lost; the excess
        // ones of the top chunk are dropped afterwards.
        for (int i = 0; i < 9; ++i, chunk /= 10) reversed += static_cast<char>('0' + chunk % 10);
    }
    while (reversed.size() > 1 && reversed.back() == '0') reversed.pop_back();
    return std::string(reversed.rbegin(), reversed.rend());
}

int compare(const BigUnsigned& a, const BigUnsigned& b) noexcept {
    // More limbs means a larger number only because the top limb is never zero.
    if (a.limbs_.size() != b.limbs_.size()) return a.limbs_.size() < b.limbs_.size() ? -1 : 1;
    for (std::size_t i = a.limbs_.size(); i-- > 0;) {
        if (a.limbs_[i] != b.limbs_[i]) return a.limbs_[i] < b.limbs_[i] ? -1 : 1;
    }
    return 0;
}

void BigUnsigned::trim() noexcept {
    while (!limbs_.empty() && limbs_.back() == 0) limbs_.pop_back();
}

// Expects a finite value and drops the sign. Normal doubles get their implicit top bit: 1.0 gives
// 2^52 and -52. Subnormals have none and share the exponent -1074.
BinaryValue binary_value(double magnitude) noexcept {
    std::uint64_t bits;
    std::memcpy(&bits, &magnitude, sizeof bits);
    int biased = static_cast<int>(bits >> 52 & 0x7FF);
    std::uint64_t fraction = bits & ((std::uint64_t{1} << 52) - 1);
    if (biased == 0) return {fraction, -1074};
    return {fraction | std::uint64_t{1} << 52, biased - 1075};
}

ExactDecimal exact_decimal(double magnitude) {
    BinaryValue binary = binary_value(magnitude);
    BigUnsigned value(binary.mantissa);
    long fraction_digits = 0;
    if (binary.exponent >= 0) {
        value.shift_left(static_cast<unsigned>(binary.exponent));
    } else {
        // m / 2^k = m × 5^k / 10^k
        fraction_digits = -binary.exponent;
        value.multiply_by_power_of_five(static_cast<unsigned>(fraction_digits));
    }
    ExactDecimal exact;
    if (value.is_zero()) return exact;
    exact.digits = value.digits();
    // Counted before the trailing zeros go, as they hold places: 0.5 becomes 5 × 10^52, 53 digits
    // less 53 fraction digits, so point 0 and digits "5".
    exact.point = static_cast<long>(exact.digits.size()) - fraction_digits;
    while (exact.digits.back() == '0') exact.digits.pop_back();
    return exact;
}

// A negative power moves to the other side as a positive one, so both stay whole: 15 × 10^-1
// against 3 × 2^-1 becomes 15 × 2 against 3 × 10, which are equal.
int compare_scaled(BigUnsigned decimal, long ten_exponent, BigUnsigned binary, long two_exponent) {
    if (ten_exponent >= 0) {
        decimal.multiply_by_power_of_ten(static_cast<unsigned>(ten_exponent));
    } else {
        binary.multiply_by_power_of_ten(static_cast<unsigned>(-ten_exponent));
    }
    if (two_exponent >= 0) {
        binary.shift_left(static_cast<unsigned>(two_exponent));
    } else {
        decimal.shift_left(static_cast<unsigned>(-two_exponent));
    }
    return compare(decimal, binary);
}

}  // namespace vellaro::fuzz
