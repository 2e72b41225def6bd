#pragma once

// Pieces of the output's bar lines that both layout families write.

#include <string>

#include "numbers.h"

namespace vellaro {

inline void append_two_digits(std::string& out, unsigned value) {
    out += static_cast<char>('0' + value / 10 % 10);
    out += static_cast<char>('0' + value % 10);
}

// A price with the four decimals every layout writes.
inline void append_price(std::string& out, double price, char separator) {
    append_fixed(out, price, 4, separator);
}

}  // namespace vellaro
