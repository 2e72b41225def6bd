#pragma once

#include <string>
#include <string_view>

namespace vellaro {

// Text is UTF-8 inside the program; Windows takes and gives UTF-16.

// False when the text is not UTF-8.
bool to_wide(std::string_view utf8, std::wstring& wide);
// Invalid UTF-8 becomes replacement characters.
std::wstring to_wide(std::string_view utf8);
std::string to_utf8(std::wstring_view wide);

}  // namespace vellaro
