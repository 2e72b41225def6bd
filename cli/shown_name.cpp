/*
 * Forwards the name to the engine's shown_text, adding no rule of its own.
 */
#include "cli/shown_name.h"

#include "vellaro/shown_text.h"

namespace vellaro::cli {

std::string shown_name(std::string_view name) {
    return shown_text(name);
}

}  // namespace vellaro::cli
