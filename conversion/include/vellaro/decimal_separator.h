#pragma once

namespace vellaro {

// The process-wide decimal separator. The window's period box filters on it; a conversion
// run sets it for the input's layout and puts the previous value back when it ends.
char decimal_separator() noexcept;
void set_decimal_separator(char separator) noexcept;

// Puts the separator in force at construction back on destruction, on every path.
class DecimalSeparatorGuard {
  public:
    DecimalSeparatorGuard() noexcept : saved_(decimal_separator()) {}
    ~DecimalSeparatorGuard() { set_decimal_separator(saved_); }
    DecimalSeparatorGuard(const DecimalSeparatorGuard&) = delete;
    DecimalSeparatorGuard& operator=(const DecimalSeparatorGuard&) = delete;

  private:
    char saved_;
};

}  // namespace vellaro
