/*
 * Converts between decimal text and double through two interchangeable paths: the portable pair is
 * compiled in every build, and the unqualified functions forward to it only when
 * __cpp_lib_to_chars is not defined.
 */
#include "float_text.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace vellaro {

namespace portable {

bool nearest_double(const std::string& text, double& value) {
    // Both C libraries this builds with round strtod correctly; its range report differs
    // between them, so the range is judged from the value.
    const double parsed = std::strtod(text.c_str(), nullptr);
    if (!std::isfinite(parsed)) return false;
    // "0e5" is a true zero, its first nonzero digit coming after the 'e'; "1e-400" has one before
    // it, so its zero is an underflow.
    if (parsed == 0.0 && text.find_first_of("123456789") < text.find('e')) return false;
    value = parsed;
    return true;
}

std::string_view scientific_17(double magnitude, char (&buffer)[40]) {
    const int written = std::snprintf(buffer, sizeof buffer, "%.17e", magnitude);
    return {buffer, written > 0 ? static_cast<std::size_t>(written) : 0};
}

}  // namespace portable

#if defined(__cpp_lib_to_chars)

bool nearest_double(const std::string& text, double& value) {
    auto [ptr, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be consumed: "1e5x" is refused although its start parses.
    return error == std::errc() && ptr == text.data() + text.size();
}

std::string_view scientific_17(double magnitude, char (&buffer)[40]) {
    auto result =
        std::to_chars(buffer, buffer + sizeof buffer, magnitude, std::chars_format::scientific, 17);
    // No terminating NUL is written, so the length comes from the end pointer; a positive value
    // takes at most 24 characters.
    return {buffer, static_cast<std::size_t>(result.ptr - buffer)};
}

#else

bool nearest_double(const std::string& text, double& value) {
    return portable::nearest_double(text, value);
}

std::string_view scientific_17(double magnitude, char (&buffer)[40]) {
    return portable::scientific_17(magnitude, buffer);
}

#endif

}  // namespace vellaro
