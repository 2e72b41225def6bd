#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "bar.h"
#include "day_time.h"

namespace vellaro {

// Layout codes, as kept in the window's Formato.
namespace layout {
constexpr std::uint8_t metastock = 0;
constexpr std::uint8_t quoted = 1;
constexpr std::uint8_t ticker = 2;
constexpr std::uint8_t desc = 3;
}  // namespace layout

// One cut data line. Name and date point into the line; its hour and minute are those of
// its time, decode_time(time), which is always a whole minute.
struct Tick {
    std::string_view name;
    std::string_view date;
    DayTime time = 0;
    double price = 0;
    double volume = 0;
};

// How a layout's lines are cut: the cutting kernels have a loop for each family.
enum class LayoutFamily { quoted, tabbed };

// Everything a run needs to know of a layout, found once by recognising the first line.
struct Layout {
    std::uint8_t code;  // the window's Formato
    LayoutFamily family;
    char mark;       // what ends a field
    char separator;  // of every number read and written: ',' or '.'
    // The output's first line; empty where the input's own first line is copied instead.
    std::string_view header;

    // Cuts one data line; fails with the number or time routine's message.
    Tick (*cut_line)(std::string_view line, char separator);
    // Appends the output line of one bar, without its line end.
    void (*append_bar_line)(std::string& out, std::string_view name, std::string_view date,
                            ClockTime time, const Bar& bar, char separator);

    Tick cut(std::string_view line) const { return cut_line(line, separator); }

    // Replaces out with the bar's output line.
    void format_bar_line(std::string& out, std::string_view name, std::string_view date,
                         ClockTime time, const Bar& bar) const {
        out.clear();
        append_bar_line(out, name, date, time, bar, separator);
    }

    bool copies_first_line() const noexcept { return header.empty(); }
};

extern const Layout quoted_layout;
extern const Layout ticker_layout;
extern const Layout desc_layout;

// The first bytes of a first line that recognition needs to tell every layout apart.
constexpr std::size_t recognition_bytes = 9;

// Recognises the layout from the start of the input's first line (its first
// recognition_bytes bytes or all of a shorter line): sets `code` and gives the layout, or
// fails with the layout message (setting code 0 for a MetaStock header and leaving it as it
// was for an unknown one).
const Layout& recognise_layout(std::string_view first_line_start, std::uint8_t& code);

// The layout a code stands for, for tools that start from a code; fails for any other.
const Layout& layout_of_code(std::uint8_t code);

}  // namespace vellaro
