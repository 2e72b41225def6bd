#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vellaro::fuzz {

// The lines of a text file by the plain reading of its rules: CR LF or a lone CR ends a
// line, a LF alone is ordinary, a Ctrl-Z ends the input, and the input ends when no
// character is left (so a last line end delivers nothing more).
std::vector<std::string> reference_lines(std::string_view input);

}  // namespace vellaro::fuzz
