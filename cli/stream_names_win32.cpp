#include "cli/stream_names.h"

namespace vellaro::cli {

// Windows names no descriptor: CON and the like are devices opened by name.
std::optional<int> named_descriptor(std::string_view) {
    return std::nullopt;
}

bool is_open_descriptor(int) {
    return false;
}

}  // namespace vellaro::cli
