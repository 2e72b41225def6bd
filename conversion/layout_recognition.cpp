// Which layout an input is in, told by the start of its first line.
#include <array>
#include <string>

#include "layouts.h"
#include "vellaro/failure.h"

namespace vellaro {
namespace {

struct Prefix {
    std::string_view text;
    const Layout* layout;
};

// Tried in this order; a prefix matches only the bytes of a line as long as it or longer.
const std::array<Prefix, 3> prefixes = {{
    {"\"Date", &quoted_layout},
    {"ticker\t", &ticker_layout},
    {"desc\t", &desc_layout},
}};

}  // namespace

const Layout& recognise_layout(std::string_view first_line_start, std::uint8_t& code) {
    for (const Prefix& prefix : prefixes) {
        if (first_line_start.starts_with(prefix.text)) {
            code = prefix.layout->code;
            return *prefix.layout;
        }
    }
    if (first_line_start.starts_with("<ticker>,")) {
        code = layout::metastock;
        throw Failure("Il formato MetaStock ASCII non è supportato.");
    }
    throw Failure("Il file non ha un formato accettabile.");
}

const Layout& layout_of_code(std::uint8_t code) {
    for (const Prefix& prefix : prefixes) {
        if (prefix.layout->code == code) return *prefix.layout;
    }
    throw Failure("no layout has code " + std::to_string(code));
}

}  // namespace vellaro
