// Bad data deep in an input, through the run's interface and through vellaro-convert: a
// failing line keeps the bars finished before it; a Ctrl-Z ends the input quietly; a NUL
// is an ordinary character.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "child_run.h"
#include "fault_files.h"

namespace vellaro::faults {
namespace {

using testing::TempDir;
using testing::write_file;

struct BadInput {
    const char* name;
    std::string good_lines;  // what a successful run would have read
    std::string rest;        // from the bad line on
    std::string message;     // empty: the run succeeds, reading only good_lines
    // When not empty, the output stated outright, without and with the last bar, in place
    // of a conversion of good_lines.
    std::string bars = {};
    std::string last_bar = {};
};

const std::string header = ticker_header_line();
const std::string ticker_header = "ticker\tdate----\ttime--\topen\thigh\tlow\tclose\tvol\r\n";
const std::string nul_name("A\0B", 3);

const BadInput bad_inputs[] = {
    {"FailureOnTheHundredthDataLine", header + ticker_lines(540, 99),
     "ABC\tD1\t1039\t12.5\t100\r\n" + ticker_lines(640, 20),
     "'12.5' is not a valid floating point value"},
    {"FailureOnTheLastLineWithoutLineEnd", header + ticker_lines(540, 30), "ABC\tD1\t2400\t1\t1",
     "Invalid argument to time encode"},
    {"FailureOnABlankLastLine", header + ticker_lines(540, 30), "\r\n",
     "'' is not a valid floating point value"},
    {"CtrlZInTheMiddleOfALineEndsTheInput", header + ticker_lines(540, 40) + "ABC\tD1\t0940\t1\t1",
     "\x1a" + std::string("5\r\nnot a tick\r\n"), ""},
    // The bar lines carry the name of the tick that closes the bar, NUL and all.
    {"NulInTheMiddleIsOrdinary",
     header + "A\tD1\t0930\t10\t100\r\n" + nul_name + "\tD1\t0931\t11\t200\r\n" + nul_name +
         "\tD1\t0936\t12\t300\r\n",
     "", "", ticker_header + nul_name + "\tD1\t093500\t10,0000\t11,0000\t10,0000\t11,0000\t300\r\n",
     nul_name + "\tD1\t093600\t12,0000\t12,0000\t12,0000\t12,0000\t300\r\n"},
};

void PrintTo(const BadInput& bad, std::ostream* out) {
    *out << bad.name;
}

std::size_t line_count(const std::string& text) {
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

class DataFault : public ::testing::TestWithParam<std::tuple<BadInput, Route, bool>> {};

// The window keeps the lines finished before the bad line; the command names the bad line
// and keeps the output it was to replace, as it was.
TEST_P(DataFault, KeepsWhatWasFinishedBeforeTheBadLine) {
    const auto& [bad, route, last_bar] = GetParam();
    TempDir dir;
    Settings settings{dir.file("in.txt"), dir.file("out.tx2"), 5, last_bar};
    const std::string input = bad.good_lines + bad.rest;
    write_file(settings.input, input);
    const std::string old_output = "an older output\r\n";
    if (route == Route::command) write_file(settings.output, old_output);
    const bool fails = !bad.message.empty();
    // A failure writes no last bar.
    std::string expected = bad.bars.empty() ? converted(bad.good_lines, 5, last_bar && !fails)
                                            : bad.bars + (last_bar ? bad.last_bar : "");
    ASSERT_GT(line_count(expected), 1u);
    if (fails && route == Route::command) expected = old_output;
    const std::uint64_t bad_line = line_count(bad.good_lines) + 1;

    Outcome outcome = convert_in_child(route, settings);

    ASSERT_TRUE(outcome.child_ended_cleanly);
    EXPECT_EQ(outcome.shown,
              fails ? shown_failure(route, settings, bad.message, false, bad_line) : "");
    EXPECT_EQ(folder_entries(dir.path().string()), (std::vector<std::string>{"in.txt", "out.tx2"}));
    EXPECT_EQ(outcome.completed, !fails);
    EXPECT_EQ(outcome.separator_after, outside_separator);
    EXPECT_GT(outcome.descriptors_before, 0) << "/proc/self/fd could not be read";
    EXPECT_EQ(outcome.descriptors_after, outcome.descriptors_before);
    EXPECT_EQ(describe_path(settings.input), "file:" + input);
    EXPECT_EQ(describe_path(settings.output), "file:" + expected);
}

INSTANTIATE_TEST_SUITE_P(Faults, DataFault,
                         ::testing::Combine(::testing::ValuesIn(bad_inputs),
                                            ::testing::Values(Route::run, Route::command),
                                            ::testing::Bool()),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) +
                                    route_name(std::get<1>(info.param)) +
                                    (std::get<2>(info.param) ? "WithLastBar" : "");
                         });

TEST(DataFault, NamesABadPriceWithItsNulThroughTheRun) {
    TempDir dir;
    Settings settings{dir.file("in.txt"), dir.file("out.tx2"), 5, true};
    const std::string price("1\0,5", 4);
    write_file(settings.input, header + "ABC\tD1\t0930\t" + price + "\t1\r\n");

    Outcome outcome = convert_in_child(Route::run, settings);

    ASSERT_TRUE(outcome.child_ended_cleanly);
    EXPECT_EQ(outcome.shown, "'1\\x00,5' is not a valid floating point value");
    EXPECT_EQ(describe_path(settings.output), "file:" + ticker_header);
}

}  // namespace
}  // namespace vellaro::faults
