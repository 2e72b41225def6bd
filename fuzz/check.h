#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace vellaro::fuzz {

// Bytes as a C-like literal, for the report of a failed property.
inline std::string printable(std::string_view bytes) {
    std::string text = "\"";
    for (unsigned char c : bytes) {
        if (c >= 32 && c < 127 && c != '"' && c != '\\') {
            text += static_cast<char>(c);
        } else {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\x%02X", c);
            text += escape;
        }
    }
    return text + "\"";
}

// Stops the run when a property fails; libFuzzer then keeps the input as a crash file.
[[noreturn]] inline void property_failed(const std::string& description) {
    std::fprintf(stderr, "\nproperty failed: %s\n", description.c_str());
    std::abort();
}

}  // namespace vellaro::fuzz
