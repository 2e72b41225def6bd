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
