#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vellaro {

// A tick's date, as the line has it, and its time of day.
struct TickMoment {
    std::string date;
    unsigned hour = 0;
    unsigned minute = 0;
};

// Data lines of one kind: how many, and the first of them (0 with none).
struct LinesOfKind {
    std::uint64_t count = 0;
    std::uint64_t first_line = 0;
};

// What a run saw of its input, as far as it got: for a summary, and for warnings of an
// input that will not convert as its user most likely means.
struct RunReport {
    std::uint64_t lines_read = 0;  // the first line among them
    std::uint64_t bars_written = 0;
    std::optional<TickMoment> first_tick;
    std::optional<TickMoment> last_tick;
    // The first line holds a LF that ends no line: the file's lines end with LF alone.
    bool lone_lf_in_first_line = false;
    std::uint64_t date_changes = 0;     // ticks whose date is not that of the tick before
    std::uint64_t times_backwards = 0;  // ticks earlier in the day than the tick before
    std::uint64_t first_line_backwards = 0;
    bool empty_bar_written = false;  // a bar line with no tick in it: the sentinel prices
    // Data lines that hold a LF that ends no line, and so hold the lines it ends too.
    LinesOfKind lone_lf_lines;
    // Quoted lines whose price field is not between quotes, or is split by a decimal comma:
    // its text less its first and last byte is read.
    LinesOfKind unquoted_prices;
    LinesOfKind prices_without_digits;  // read as 0
    LinesOfKind times_without_digits;   // read as 00:00
    // Times whose hour or minute is not two digits where the layout reads it, digits as
    // they may be elsewhere in the field: read as the first of them was.
    LinesOfKind times_not_in_form;
    TickMoment first_time_not_in_form;
    bool quoted_layout = false;  // whose times read HH:MM, where the others read HHMM
    // Two names in one file, whose ticks then fold into the same bars: the first two, as the
    // lines have them, and the line of the first tick of the second.
    std::string first_name;
    std::optional<std::string> second_name;
    std::uint64_t second_name_line = 0;
    // A tick more than one period after the end of the bar it closes: the new bar's end
    // lies before it, and so does that of each bar up to where the ends catch up.
    struct Lag {
        std::uint64_t line = 0;
        TickMoment tick;
        TickMoment bar_end;         // of the bar it closes
        std::uint64_t minutes = 0;  // from that end to the tick
    };
    std::optional<Lag> first_lag;
    // A Ctrl-Z ended the input, after the last line read, before its end: the bytes after it,
    // all of them or, from a stream, those read with it.
    bool ctrl_z_before_end = false;
    std::uint64_t bytes_after_ctrl_z = 0;
    bool all_bytes_after_ctrl_z = true;
};

// The warnings the report calls for, in Italian, one line each, without a full stop;
// `lone_lf_advice` tells what to do about lines that end with LF alone.
std::vector<std::string> warning_lines(const RunReport& report, std::string_view lone_lf_advice);

// "HH:MM" of a moment.
std::string clock_text(const TickMoment& moment);

}  // namespace vellaro
