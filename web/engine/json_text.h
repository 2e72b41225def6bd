#pragma once

#include <string>
#include <string_view>

namespace vellaro::web {

// Appends text as a JSON string, quotes included. Bytes of 0x80 and above pass as they are:
// the page reads the result as UTF-8, as it wrote the names it passed in.
inline void append_json_string(std::string& out, std::string_view text) {
    static constexpr char hex[] = "0123456789abcdef";
    out += '"';
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 0x20) {
            out += "\\u00";
            out += hex[byte >> 4];
            out += hex[byte & 15];
        } else {
            out += c;
        }
    }
    out += '"';
}

}  // namespace vellaro::web
