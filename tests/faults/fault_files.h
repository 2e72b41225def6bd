#pragma once

#include <string>
#include <vector>

#include "tests/support/test_files.h"

// Inputs and what a path holds, for the fault tests.
namespace vellaro::faults {

// A ticker input with one tick a minute from 09:00, prices rising, one bar line per
// five minutes.
std::string ticker_lines(int first_minute, int count);
const std::string& ticker_header_line();

// A ticker input that makes one bar line for each minute of the day with a period of 1:
// more output than the writer's buffer holds.
std::string whole_day_input();

// "absent", "folder", "device" or "file:" followed by the bytes, as the path holds now.
std::string describe_path(const std::string& path);

// The names in a folder, sorted.
std::vector<std::string> folder_entries(const std::string& folder);

// The output of a successful conversion of `input`, through the run's interface.
std::string converted(const std::string& input, int period, bool last_bar);

}  // namespace vellaro::faults
