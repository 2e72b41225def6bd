#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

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

// One cut data line. Name and date point into the line.
struct Tick {
    std::string_view name;
    std::string_view date;
    std::uint16_t hour = 0;
    std::uint16_t minute = 0;
    DayTime time = 0;
    double price = 0;
    double volume = 0;
};

// Recognises the layout from the input's first line: sets `code` and gives the header line
// to write, or fails with the layout message (setting code 0 for a MetaStock header and
// leaving it as it was for an unknown one).
std::string_view recognise_layout(std::string_view first_line, std::uint8_t& code);

// The decimal separator of a layout's numbers.
char layout_separator(std::uint8_t code) noexcept;

// Cuts one data line; fails with the number or time routine's message.
Tick cut_line(std::uint8_t code, std::string_view line, char separator);

// Cuts every line of text, split as LineCursor splits it, appending the ticks in order as
// cut_line gives them; the first line that fails ends it with that failure, the ticks of
// the lines before it appended. Splits and cuts each line in one pass.
void cut_lines(std::uint8_t code, std::string_view text, char separator, std::vector<Tick>& ticks);

// Replaces out with the output line of one bar, without its line end.
void format_bar_line(std::string& out, std::uint8_t code, std::string_view name,
                     std::string_view date, ClockTime time, const Bar& bar, char separator);

}  // namespace vellaro
