#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Slow exact arithmetic for the fuzz targets' references: nothing here rounds.
namespace vellaro::fuzz {

// A non-negative integer of any size.
class BigUnsigned {
  public:
    BigUnsigned() = default;
    explicit BigUnsigned(std::uint64_t value);
    // The value of a text of decimal digits.
    static BigUnsigned from_digits(std::string_view digits);

    void multiply(std::uint32_t factor);
    void add(std::uint32_t addend);
    void multiply_by_power_of_ten(unsigned exponent);
    void multiply_by_power_of_five(unsigned exponent);
    void shift_left(unsigned bits);

    bool is_zero() const noexcept { return limbs_.empty(); }
    // Decimal digits without leading zeros; "0" for zero.
    std::string digits() const;

    friend int compare(const BigUnsigned& a, const BigUnsigned& b) noexcept;

  private:
    std::uint32_t divide(std::uint32_t divisor);
    void trim() noexcept;

    std::vector<std::uint32_t> limbs_;  // least significant first
};

// A finite double's magnitude as mantissa × 2^exponent, the mantissa below 2^53.
struct BinaryValue {
    std::uint64_t mantissa = 0;
    int exponent = 0;
};
BinaryValue binary_value(double magnitude) noexcept;

// The exact value of a finite magnitude as 0.digits × 10^point, the digits without leading
// or trailing zeros (empty for zero).
struct ExactDecimal {
    std::string digits;
    long point = 0;
};
ExactDecimal exact_decimal(double magnitude);

// Compares digits × 10^ten_exponent with mantissa × 2^two_exponent: -1, 0 or 1.
int compare_scaled(BigUnsigned decimal, long ten_exponent, BigUnsigned binary, long two_exponent);

}  // namespace vellaro::fuzz
