/*
 * Cuts the input at its first Ctrl-Z, then copies out the text between one CR and the next.
 */
#include "reference_lines.h"

namespace vellaro::fuzz {

std::vector<std::string> reference_lines(std::string_view input) {
    input = input.substr(0, input.find('\x1a'));
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (at < input.size()) {
        std::size_t cr = input.find('\r', at);
        if (cr == std::string_view::npos) {
            lines.emplace_back(input.substr(at));
            break;
        }
        lines.emplace_back(input.substr(at, cr - at));
        at = cr + 1;
        // Only one LF goes with its CR: "a\r\n\nb" gives "a" and "\nb".
        if (at < input.size() && input[at] == '\n') ++at;
    }
    return lines;
}

}  // namespace vellaro::fuzz
