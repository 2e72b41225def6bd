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
};

// The warnings the report calls for, in Italian, one line each, without a full stop;
// `lone_lf_advice` tells what to do about lines that end with LF alone.
std::vector<std::string> warning_lines(const RunReport& report, std::string_view lone_lf_advice);

// "HH:MM" of a moment.
std::string clock_text(const TickMoment& moment);

}  // namespace vellaro
