#pragma once

// The names replacements are written under until they are complete: beside the file they
// replace, named after it so that a user sees what they are, with a random part so that no
// other user can guess the name and take it first.

#include <string>
#include <string_view>

namespace vellaro {

inline constexpr std::string_view unfinished_suffix = ".vellaro-incompleto";
inline constexpr std::size_t unfinished_random_size = 8;

// Eight letters and digits from the system's random source.
std::string unfinished_random_part();

// The folder entry for a replacement of the entry `target`: TARGET.RANDOM.vellaro-incompleto,
// the target's part cut (at a whole UTF-8 character) so that the entry fits in 255 bytes.
std::string unfinished_entry(std::string_view target, std::string_view random_part);

// Whether `entry` is the name of a replacement of `target`, of any random part, or the
// fixed name TARGET.vellaro-incompleto that earlier versions used.
bool is_unfinished_entry_of(std::string_view entry, std::string_view target);

}  // namespace vellaro
