#pragma once

#include <string>
#include <string_view>

namespace vellaro {

// The name with its extension replaced: the extension runs from the last '.' after the
// last folder separator ('\' or '/') or drive colon; without one, the extension is appended.
std::string replace_extension(std::string_view name, std::string_view extension);

}  // namespace vellaro
