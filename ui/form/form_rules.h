#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace vellaro::form {

// The rules of the window's handlers and boxes, whatever toolkit draws it. Texts are UTF-8.

// What browsing for the input puts in the output box: the input's name with the extension
// ".tx2" when the box is empty, nothing when it holds a name.
std::optional<std::string> output_for_chosen_input(std::string_view input,
                                                   std::string_view current_output);

// The file the window program's command line names, which fills the input box at start-up
// as browsing for it would: the first argument that is no option (one starting with '-',
// "-" alone included); after "--" every argument is a name. An empty argument names nothing.
std::optional<std::string> input_from_arguments(std::span<const std::string> arguments);

// The period box's value: the integer written in its text, an optional sign and decimal
// digits within int's range; any other text, the empty one included, counts as 0.
int period_value(std::string_view text);

// What the change handler makes of a value: below 1 it becomes 1.
int corrected_period(int value);

// The value after the arrows or the Up and Down keys moved it by steps, with no limit: past
// the ends of int it wraps around, as a 32-bit sum does.
int stepped_period(int value, int steps);

// Whether typing the character into the period box is accepted: digits, '+', '-', the
// current decimal separator and control characters other than Enter. Anything else,
// Enter and blank included, is refused with a beep.
bool period_accepts_typed(char32_t character, char decimal_separator);

// The accelerator of a caption: the letter after its first '&' that is not doubled, in
// lower case; 0 when there is none.
char accelerator_of(std::string_view caption);

// A caption as a toolkit is given it: the mark of its accelerator kept, every later single
// '&' left out, so that no view draws or binds a second marked letter ("&File &Originale:"
// gives "&File Originale:"). A doubled '&' stays doubled: both toolkits draw it as one.
std::string shown_caption(std::string_view caption);

// The error box's caption: the executable's file name without folder and without
// everything from its first '.' on, first character as it stands and the rest in lower
// case ("C:\Programmi\VELLARO.EXE" gives "Vellaro"). Folders end at '/' or '\';
// only ASCII letters change case.
std::string application_title(std::string_view executable_path);

}  // namespace vellaro::form
