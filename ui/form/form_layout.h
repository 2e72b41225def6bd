#pragma once

#include <cstddef>
#include <span>
#include <string_view>

namespace vellaro::form {

// What the main window is, whatever toolkit draws it: its controls with their names,
// kinds, places, captions, hints and keyboard order. Sizes are pixels at 96 dpi.

inline constexpr std::string_view window_name = "FormVellaro";
inline constexpr std::string_view window_caption = "Conversione intraday -> OHLC";
inline constexpr int client_width = 486;
inline constexpr int client_height = 275;
// The face the window was drawn for, and its size; step numbers are drawn larger.
inline constexpr std::string_view font_face = "MS Sans Serif";
inline constexpr int font_points = 8;
inline constexpr int step_number_points = 24;
// Step numbers are drawn in navy: red, green, blue.
inline constexpr int step_number_colour[3] = {0, 0, 128};

enum class Kind { label, edit, button, check_box, spin_edit };

struct Control {
    std::string_view name;
    Kind kind;
    int left, top, width, height;
    std::string_view caption;  // a label's, button's or check box's; an edit's text
    std::string_view hint;     // shown over the control; empty for none
    int tab_order = -1;        // -1 for a control that is no tab stop
    std::string_view buddy;    // a label's: the control its accelerator focuses
    bool step_number = false;  // a large navy "1." to "4."
};

inline constexpr std::size_t control_count = 14;

// In the order they are created.
std::span<const Control, control_count> controls();

// The control of that name; throws std::out_of_range for an unknown name.
const Control& control(std::string_view name);

// The tab stops in tab order.
std::span<const std::string_view> tab_order();

inline constexpr bool last_bar_at_start = true;
// The extension that browsing for the input gives an empty output name.
inline constexpr std::string_view output_extension = ".tx2";

}  // namespace vellaro::form
