// Whole conversions of an in-memory input in each layout, with or without the last bar as
// the input chooses, against a model worked out line by line apart from the engine: the
// lines of the plain reading, each cut on its own, folded into bars by the rules of bar
// ends written out again here, and formatted. The output must be the model's byte for
// byte, and so must the message and the layout code.
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "check.h"
#include "conversion/layouts.h"
#include "memory_file.h"
#include "reference_lines.h"
#include "vellaro/conversion_run.h"
#include "vellaro/decimal_separator.h"
#include "vellaro/failure.h"
#include "vellaro/shown_text.h"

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

    NamedFile input_file() override { return input_.named_file(); }
    NamedFile output_file() override { return output_.named_file(); }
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

Outcome convert(const MemoryFile& input, int period, bool last_bar, const RunOptions& options) {
    // Kept from run to run, since a file made anew costs more than a run, and not emptied
    // here: each run must cut what the run before wrote.
    static MemoryFile output;
    MemoryHost host(input, output, period, last_bar);
    Outcome outcome;
    set_decimal_separator(outside_separator);
    try {
        // With the last bar, in buffers kept from run to run as vellaro-convert keeps them;
        // without, in fresh ones as the window's runs have them.
        static RunBuffers kept;
        if (last_bar) {
            run_conversion(host, outcome.code, kept, options);
        } else {
            RunBuffers fresh;
            run_conversion(host, outcome.code, fresh, options);
        }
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

// Whether some part of the line, as a message shows an input's text, is `shown`. A field
// may start or end inside a UTF-8 character of the line (a layout-1 price loses its
// quotes by position), so the parts are tried one by one where the plain search fails.
bool names_part_of(std::string_view shown, std::string_view line) {
    if (line.find(shown) != std::string_view::npos) return true;
    const std::size_t longest = 4 * shown_field_limit + 8;  // bytes of a cut field's shown part
    for (std::size_t i = 0; i < line.size(); ++i) {
        const auto first = static_cast<unsigned char>(line[i]);
        const bool escaped = first < 0x20 || first >= 0x7F;
        if (first != static_cast<unsigned char>(shown[0]) && !(escaped && shown[0] == '\\')) {
            continue;
        }
        for (std::size_t j = i + 1; j <= line.size() && j - i <= longest; ++j) {
            if (shown_field(line.substr(i, j - i)) == shown) return true;
        }
    }
    return false;
}

// The quoted text of a number message is a field of the failing line, shown as a message
// shows the input: escaped, and cut with "…".
void check_message(const Outcome& outcome, std::string_view failing_line) {
    const std::string& m = outcome.message;
    if (is_number_message(m)) {
        std::string_view text =
            std::string_view(m).substr(1, m.size() - 1 - number_message_end.size());
        if (!shown_quietly(text)) property_failed("message " + printable(m) + " not quiet");
        if (!text.empty() && !names_part_of(text, failing_line)) {
            property_failed("message " + printable(m) + " names no part of " +
                            printable(failing_line));
        }
    } else if (m != time_message && m != layout_message && m != metastock_message) {
        property_failed("not one of the system's messages: " + printable(m));
    }
    if (m == metastock_message && outcome.code != 0) property_failed("MetaStock code not 0");
    if (m == layout_message && outcome.code != untouched_code) property_failed("code changed");
}

// Bar ends by double addition from the first tick's time, one period per finished bar.
class ReferenceBars {
  public:
    explicit ReferenceBars(int minutes) : period_(minutes * 60000 / 86400000.0) {}

    // Gives true, with the finished bar and its end, when the tick closes the bar.
    bool add(const Tick& tick, Bar& finished, DayTime& end) {
        name.assign(tick.name);
        date.assign(tick.date);
        last_time = tick.time;
        const double p = tick.price;
        if (bar.open == -1) {
            bar = Bar{p, p, p, p, tick.volume};
            end_ = tick.time + period_;
            return false;
        }
        if (tick.time <= end_) {
            bar.close = p;
            if (p < bar.low) bar.low = p;
            if (p > bar.high) bar.high = p;
            bar.volume += tick.volume;
            return false;
        }
        finished = bar;
        end = end_;
        bar = Bar{p, p, p, p, tick.volume};
        end_ += period_;
        return true;
    }

    Bar bar;
    DayTime last_time = 34200000 / 86400000.0;  // 09:30
    std::string name;
    std::string date;

  private:
    DayTime period_;
    DayTime end_ = 0;
};

ClockTime clock_of(DayTime t) {
    const long long day = 86400000;
    long long ms = std::llround(t * day) % day;
    return ClockTime{static_cast<std::uint16_t>(ms / 3600000),
                     static_cast<std::uint16_t>(ms / 60000 % 60),
                     static_cast<std::uint16_t>(ms / 1000 % 60), 0};
}

struct Expected {
    Outcome outcome;
    std::string failing_line;
};

// The header of a recognised first line; the code stays as it was for an unknown one.
bool model_header(const std::string& first, Expected& e) {
    const std::string columns = "\tdate----\ttime--\topen\thigh\tlow\tclose\tvol";
    if (first.starts_with("\"Date")) {
        e.outcome.code = 1;
        e.outcome.output = first + "\r\n";
    } else if (first.starts_with("ticker\t")) {
        e.outcome.code = 2;
        e.outcome.output = "ticker" + columns + "\r\n";
    } else if (first.starts_with("desc\t")) {
        e.outcome.code = 3;
        e.outcome.output = "desc" + columns + "\r\n";
    } else if (first.starts_with("<ticker>,")) {
        e.outcome.code = 0;
        e.outcome.message = metastock_message;
        return false;
    } else {
        e.outcome.message = layout_message;
        return false;
    }
    return true;
}

char separator_of(std::uint8_t code) {
    return code == 1 ? '.' : ',';
}

void write_model_bar(Expected& e, const ReferenceBars& bars, DayTime time, const Bar& bar,
                     char separator) {
    std::string line;
    layout_of_code(e.outcome.code)
        .append_bar_line(line, bars.name, bars.date, clock_of(time), bar, separator);
    e.outcome.output += line + "\r\n";
}

Expected model_without_last_bar(std::string_view input, int period, ReferenceBars& bars) {
    Expected e;
    std::vector<std::string> lines = reference_lines(input);
    if (lines.empty()) lines.emplace_back();  // an empty input is one empty first line
    if (!model_header(lines[0], e)) return e;
    if (period >= 1440) {
        e.outcome.message = time_message;
        return e;
    }
    const char separator = separator_of(e.outcome.code);
    for (std::size_t i = 1; i < lines.size(); ++i) {
        Tick tick;
        try {
            tick = layout_of_code(e.outcome.code).cut_line(lines[i], separator);
        } catch (const Failure& failure) {
            e.outcome.message = failure.message();
            e.failing_line = lines[i];
            return e;
        }
        Bar finished;
        DayTime end;
        if (bars.add(tick, finished, end)) write_model_bar(e, bars, end, finished, separator);
    }
    e.outcome.succeeded = true;
    return e;
}

// The outcome with the last bar is the one without and, after a whole run, the last bar.
Expected model(std::string_view input, int period, bool last_bar) {
    ReferenceBars bars(period);
    Expected e = model_without_last_bar(input, period, bars);
    if (last_bar && e.outcome.succeeded) {
        write_model_bar(e, bars, bars.last_time, bars.bar, separator_of(e.outcome.code));
    }
    return e;
}

void compare(const Outcome& got, const Expected& expected, bool last_bar) {
    const Outcome& want = expected.outcome;
    const std::string choice = last_bar ? " with the last bar" : " without the last bar";
    if (got.succeeded != want.succeeded || got.message != want.message) {
        property_failed("ended with " + printable(got.message) + ", expected " +
                        printable(want.message) + choice);
    }
    if (got.output != want.output) {
        property_failed("output " + printable(got.output) + ", expected " + printable(want.output) +
                        choice);
    }
    if (got.code != want.code) property_failed("layout code " + std::to_string(got.code));
    if (!got.succeeded) check_message(got, expected.failing_line);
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

// As the window runs, or, where the input says so, in blocks of a few bytes on up to four
// threads after a few blocks on the calling one: the inputs here are too small to reach
// the threads with blocks of their usual size.
// One input in eight: threads cost as much as three runs without them.
RunOptions options_for(std::uint8_t first, std::uint8_t second) {
    RunOptions options;
    if ((first & 0x38) != 0x38) return options;
    options.block_size = 1 + second / 12 % 24;
    options.cutters = 1 + (first >> 6);
    options.serial_blocks = second >> 7;
    return options;
}

}  // namespace

// The first byte chooses the header by its lowest two bits, the last bar by the next one
// and whether and how the run is cut into small blocks on threads by the rest, the second
// byte the period and the block size. One run for each input: the two runs of one input differ only
// by their end, and a second run would halve the inputs tried in a given time.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    std::string_view header = header_for(data[0]);
    const bool last_bar = (data[0] & 4) != 0;
    const int period = period_for(data[1]);
    std::string input(header);
    if (!header.empty()) input += "\r\n";
    input.append(reinterpret_cast<const char*>(data + 2), size - 2);

    static MemoryFile input_file;  // kept, as the output is; no run writes to it
    input_file.reset(input);
    compare(convert(input_file, period, last_bar, options_for(data[0], data[1])),
            model(input, period, last_bar), last_bar);
    return 0;
}
