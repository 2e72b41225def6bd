#pragma once

#include <string>
#include <string_view>

namespace vellaro {

// The two exact conversions between decimal text and double that the number routines hand
// to the libraries. Where the C++ library has floating-point from_chars and to_chars they do
// the work; where it lacks them (WebAssembly's libc++), the C library's correctly rounded
// strtod and snprintf do. Both paths are public so that the tests hold the portable one to
// the standard one on every machine that has both.

// The double nearest to the text "<digits>e<exponent>" (digits only before the 'e', no
// point, so that no locale changes how it reads). False when the value lies outside the
// doubles' range: it rounds to infinity, or a value that is not zero rounds to zero.
bool nearest_double(const std::string& text, double& value);

// A positive finite value in scientific form with 17 decimals, as printf's "%.17e" writes
// it: "d.ddddddddddddddddde+XX". Returns the text, kept in buffer.
std::string_view scientific_17(double magnitude, char (&buffer)[40]);

namespace portable {
bool nearest_double(const std::string& text, double& value);
std::string_view scientific_17(double magnitude, char (&buffer)[40]);
}  // namespace portable

}  // namespace vellaro
