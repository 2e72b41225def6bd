#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vellaro {

// A text as a message shows it: on one line, and unable to drive a terminal whatever it
// holds. LF, CR and tab become \n, \r and \t; the other control characters (C0, DEL, and C1
// written in UTF-8) and bytes that are not UTF-8 become \xHH, one for each byte; every other
// character stands as it is.
std::string shown_text(std::string_view text);

// How many characters of an input's text a message shows before cutting it with "…".
inline constexpr std::size_t shown_field_limit = 60;

// Appends an input's text as shown_text shows it, cut after shown_field_limit characters of
// what is shown (an escape counts as its characters, a UTF-8 sequence as one) and followed
// by "…" when it is cut. Reads no further than the cut, so a field of any length costs a
// short message.
void append_shown_field(std::string& out, std::string_view field);

// The same on its own.
std::string shown_field(std::string_view field);

}  // namespace vellaro
