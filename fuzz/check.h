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

// An input's text as a message shows it: without a byte a terminal acts on (C0 controls,
// DEL, and C1 controls written in UTF-8), and short whatever the text's length.
inline bool shown_quietly(std::string_view shown) {
    if (shown.size() > 60 * 8 + 3) return false;  // 60 escapes of a C1 control, and "…"
    for (std::size_t i = 0; i < shown.size(); ++i) {
        const auto c = static_cast<unsigned char>(shown[i]);
        if (c < 0x20 || c == 0x7F) return false;
        if (c == 0xC2 && i + 1 < shown.size() && static_cast<unsigned char>(shown[i + 1]) < 0xA0) {
            return false;
        }
    }
    return true;
}

// Stops the run when a property fails; libFuzzer then keeps the input as a crash file.
[[noreturn]] inline void property_failed(const std::string& description) {
    std::fprintf(stderr, "\nproperty failed: %s\n", description.c_str());
    std::abort();
}

}  // namespace vellaro::fuzz
