/*
 * Holds the window's layout as one compile-time table, from which the lookups and the tab order
 * are derived. The small builder functions fill in what each sort of control has in common, so
 * that a row states only what differs. The keyboard order is computed from the rows' tab numbers,
 * so moving a row changes the order of creation but not that of the Tab key.
 */
#include "form_layout.h"

#include <algorithm>
#include <array>
#include <stdexcept>
#include <string>

namespace vellaro::form {
namespace {

constexpr std::string_view browse_hint = "Sfoglia";

constexpr Control step(std::string_view name, int left, int top, int width,
                       std::string_view caption) {
    return {name, Kind::label, left, top, width, 37, caption, {}, -1, {}, true};
}

constexpr Control label(std::string_view name, int left, int top, int width,
                        std::string_view caption, std::string_view buddy) {
    return {name, Kind::label, left, top, width, 13, caption, {}, -1, buddy};
}

constexpr Control box(std::string_view name, Kind kind, int left, int top, int width, int height,
                      std::string_view caption, std::string_view hint, int tab_order) {
    return {name, kind, left, top, width, height, caption, hint, tab_order, {}};
}

// Adding a row means raising control_count too: too many rows do not compile, and too few leave
// blank controls at the end.
constexpr std::array<Control, control_count> table = {{
    step("Label3", 24, 24, 28, "1."),
    label("Label1", 64, 16, 63, "&File &Originale:", "EditIn"),
    box("EditIn", Kind::edit, 64, 32, 369, 21, "", {}, 0),
    box("BtnSfogliaIn", Kind::button, 432, 32, 21, 22, "...", browse_hint, 1),
    step("Label4", 24, 95, 30, "2."),
    label("Label2", 64, 88, 81, "File da &Generare:", "EditOut"),
    box("EditOut", Kind::edit, 64, 104, 369, 21, "", {}, 2),
    box("BtnSfogliaOut", Kind::button, 432, 104, 21, 22, "...", browse_hint, 3),
    step("Label6", 24, 159, 30, "3."),
    label("Label7", 64, 170, 80, "&Periodo in minuti:", "SpinEditPeriodo"),
    box("SpinEditPeriodo", Kind::spin_edit, 158, 167, 49, 22, "5", {}, 6),
    box("CheckBoxUltimaBarra", Kind::check_box, 224, 170, 249, 17,
        "&Emettere ultimo periodo anche se incompleto.", {}, 5),
    step("Label5", 24, 219, 30, "4."),
    box("BtnConverti", Kind::button, 64, 224, 75, 25, "&Vai !", "Esegue la conversione", 4),
}};

constexpr std::size_t tab_stops =
    std::count_if(table.begin(), table.end(), [](const Control& c) { return c.tab_order >= 0; });

// Each numbered control puts its name at its own index, so the numbers must run from 0 without
// gaps or repeats. With seven stops a number 7 fails to compile at names.at, while a number used
// twice would leave an empty name in the gap.
constexpr std::array<std::string_view, tab_stops> order = [] {
    std::array<std::string_view, tab_stops> names{};
    for (const Control& c : table) {
        if (c.tab_order >= 0) names.at(static_cast<std::size_t>(c.tab_order)) = c.name;
    }
    return names;
}();

}  // namespace

std::span<const Control, control_count> controls() {
    return table;
}

const Control& control(std::string_view name) {
    const auto found =
        std::find_if(table.begin(), table.end(), [&](const Control& c) { return c.name == name; });
    if (found == table.end()) throw std::out_of_range("no control " + std::string(name));
    return *found;
}

std::span<const std::string_view> tab_order() {
    return order;
}

}  // namespace vellaro::form
