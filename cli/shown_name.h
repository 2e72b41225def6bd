#pragma once

#include <string>
#include <string_view>

namespace vellaro::cli {

// A name or argument as a message shows it: on one line, whatever it holds, by the
// engine's rule for every text in a message (vellaro/shown_text.h).
std::string shown_name(std::string_view name);

}  // namespace vellaro::cli
