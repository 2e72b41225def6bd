#pragma once

#include <string>
#include <string_view>

namespace vellaro::cli {

// A name or argument as a message shows it: on one line, whatever it holds. Control
// characters become \n, \r, \t or \xHH; everything else stands as it is.
std::string shown_name(std::string_view name);

}  // namespace vellaro::cli
