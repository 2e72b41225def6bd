// Whole conversions of an in-memory input in each layout. A run either succeeds, and then
// the last-bar choice adds exactly one line, or fails with one of the system's messages
// after writing exactly what a successful run of the lines before the failing one writes.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "check.h"
#include "conversion/conversion_run.h"
#include "conversion/decimal_separator.h"
#include "conversion/failure.h"
#include "memory_file.h"
#include "reference_lines.h"

using namespace vellaro;
using namespace vellaro::fuzz;

namespace {

constexpr std::string_view layout_message = "Il file non ha un formato accettabile.";
constexpr std::string_view metastock_message = "Il formato MetaStock ASCII non è supportato.";
constexpr std::string_view time_message = "Invalid argument to time encode";
constexpr std::string_view number_message_end = "' is not a valid floating point value";
constexpr char outside_separator = '#';
constexpr std::uint8_t untouched_code = 7;

class MemoryHost : public ConversionHost {
  public:
    MemoryHost(const MemoryFile& input, const MemoryFile& output, int period, bool last_bar)
        : input_(input), output_(output), period_(period), last_bar_(last_bar) {}

    FileSpec input_file() override { return input_.file_spec(); }
    FileSpec output_file() override { return output_.file_spec(); }
    int period_minutes() override { return period_; }
    bool last_bar_wanted() override { return last_bar_; }
    bool ask_yes_no(std::string_view, std::string_view) override { return true; }
    void inform(std::string_view, std::string_view) override { ++informed; }

    int informed = 0;

  private:
    const MemoryFile& input_;
    const MemoryFile& output_;
    int period_;
    bool last_bar_;
};

struct Outcome {
    bool succeeded = false;
    std::string message;
    std::string output;
    std::uint8_t code = untouched_code;
};

Outcome convert(std::string_view input_text, int period, bool last_bar) {
    MemoryFile input(input_text);
    MemoryFile output;
    MemoryHost host(input, output, period, last_bar);
    Outcome outcome;
    set_decimal_separator(outside_separator);
    try {
        run_conversion(host, outcome.code);
        outcome.succeeded = true;
    } catch (const Failure& failure) {
        outcome.message = failure.message();
    }
    if (decimal_separator() != outside_separator) property_failed("separator not put back");
    if (host.informed != (outcome.succeeded ? 1 : 0)) property_failed("completion box wrong");
    outcome.output = output.contents();
    if (!outcome.output.empty() && !outcome.output.ends_with("\r\n")) {
        property_failed("output does not end with a line end");
    }
    return outcome;
}

bool is_number_message(std::string_view message) {
    return message.size() > number_message_end.size() && message.starts_with('\'') &&
           message.ends_with(number_message_end);
}

// The quoted text of a number message is a field of the failing line.
void check_message(const Outcome& outcome, std::string_view failing_line) {
    const std::string& m = outcome.message;
    if (is_number_message(m)) {
        std::string_view text =
            std::string_view(m).substr(1, m.size() - 1 - number_message_end.size());
        if (failing_line.find(text) == std::string_view::npos) {
            property_failed("message " + printable(m) + " names no part of " +
                            printable(failing_line));
        }
    } else if (m != time_message && m != layout_message && m != metastock_message) {
        property_failed("not one of the system's messages: " + printable(m));
    }
    if (m == metastock_message && outcome.code != 0) property_failed("MetaStock code not 0");
    if (m == layout_message && outcome.code != untouched_code) property_failed("code changed");
}

// The smallest number of lines whose conversion fails, knowing that all of them fail.
std::size_t failing_line_count(const std::vector<std::string>& lines, int period) {
    std::size_t low = 1, high = lines.size();
    while (low < high) {
        std::size_t middle = low + (high - low) / 2;
        if (convert(join_lines(lines, middle), period, false).succeeded) {
            low = middle + 1;
        } else {
            high = middle;
        }
    }
    return low;
}

void check_failure(std::string_view input, const Outcome& failed, int period) {
    std::vector<std::string> lines = reference_lines(input);
    if (lines.empty()) lines.emplace_back();
    std::size_t count = failing_line_count(lines, period);
    Outcome first_failing = convert(join_lines(lines, count), period, false);
    if (first_failing.succeeded || first_failing.message != failed.message) {
        property_failed("the same lines end differently: " + printable(first_failing.message));
    }
    check_message(failed, lines[count - 1]);
    std::string expected;
    if (count > 1) {
        expected = convert(join_lines(lines, count - 1), period, false).output;
    } else if (failed.message == time_message) {
        expected = failed.output.substr(0, failed.output.find("\r\n") + 2);  // the header alone
    }
    if (failed.output != expected) {
        property_failed("after failing on line " + std::to_string(count) + " the output is " +
                        printable(failed.output) + ", not " + printable(expected));
    }
}

std::string_view header_for(std::uint8_t choice) {
    static constexpr std::array<std::string_view, 4> headers = {"\"Date\",\"Price\",\"Volume\"",
                                                                "ticker\tdate\ttime\tprice\tvol",
                                                                "desc\tdate\ttime\tprice\tvol", ""};
    return headers[choice % headers.size()];
}

int period_for(std::uint8_t choice) {
    static constexpr std::array<int, 12> periods = {1, 2, 3, 5, 5, 5, 10, 15, 30, 60, 1439, 1440};
    return periods[choice % periods.size()];
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    std::string_view header = header_for(data[0]);
    const int period = period_for(data[1]);
    std::string input(header);
    if (!header.empty()) input += "\r\n";
    input.append(reinterpret_cast<const char*>(data + 2), size - 2);

    Outcome without_last = convert(input, period, false);
    Outcome with_last = convert(input, period, true);
    if (without_last.succeeded != with_last.succeeded ||
        without_last.message != with_last.message) {
        property_failed("the last-bar choice changed the outcome");
    }
    if (!without_last.succeeded) {
        if (with_last.output != without_last.output) property_failed("last bar after a failure");
        check_failure(input, without_last, period);
        return 0;
    }
    std::string_view added = with_last.output;
    if (!added.starts_with(without_last.output)) property_failed("last bar changed earlier lines");
    added.remove_prefix(without_last.output.size());
    if (added.find('\r') != added.size() - 2) property_failed("last bar is not one line");
    return 0;
}
