#include "vellaro/conversion_run.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <optional>
#include <string>

#include "bar_builder.h"
#include "file_access.h"
#include "input_ticks.h"
#include "layouts.h"
#include "line_blocks.h"
#include "line_writer.h"
#include "parallel_cutting.h"
#include "tick_watch.h"
#include "vellaro/decimal_separator.h"

namespace vellaro {

struct RunBuffers::Parts {
    LineBlock first_block;
    CuttingWorkspace cutting;
    std::string output;
    std::string bar_line;
};

RunBuffers::RunBuffers() : parts_(std::make_unique<Parts>()) {}
RunBuffers::~RunBuffers() = default;
RunBuffers::RunBuffers(RunBuffers&&) noexcept = default;
RunBuffers& RunBuffers::operator=(RunBuffers&&) noexcept = default;

namespace {

bool overwrite_confirmed(ConversionHost& host) {
    NamedFile output = host.output_file();
    if (!is_existing_file(output)) return true;
    std::string question =
        "Il file " + output.name + " esiste già. " + "Si desidera sovrascriverlo?";
    return host.ask_yes_no(question, "Confermare");
}

void write_bar(LineWriter& writer, std::string& line, const Layout& layout, const BarBuilder& bars,
               const StampedBar& stamped) {
    layout.format_bar_line(line, bars.name(), bars.date(), stamped.time, stamped.bar);
    writer.write_line(line);
}

// Recognises the layout and writes the header: the layout's own, or the first line itself,
// copied as it is read. A read failure within a first line longer than a block leaves the
// part copied so far in the output.
const Layout& write_header(InputTicks& ticks, LineWriter& writer, std::uint8_t& code) {
    const Layout& layout =
        ticks.read_layout(code, [&](std::string_view piece) { writer.write(piece); });
    if (layout.copies_first_line()) {
        writer.end_line();
    } else {
        writer.write_line(layout.header);
    }
    return layout;
}

// Counts the lines and bars of a run and, where a report is asked for, fills it.
class RunCount {
  public:
    explicit RunCount(RunReport* report) : report_(report) {
        if (report_) watch_.emplace(*report_);
    }

    void first_line(bool held_lf, const Layout& layout) {
        if (!report_) return;
        report_->lines_read = 1;
        report_->lone_lf_in_first_line = held_lf;
        report_->quoted_layout = layout.family == LayoutFamily::quoted;
    }
    bool watching() const noexcept { return watch_.has_value(); }
    void ticks(std::span<const Tick> folded, const TickOrder& order) {
        if (watch_) watch_->see(folded, order, data_lines_ + 2);
        data_lines_ += folded.size();
        if (report_) report_->lines_read = 1 + data_lines_;
    }
    // After each block folded: where the bar ends first lagged behind the ticks.
    void bars_folded(const BarBuilder& bars) {
        if (!report_ || report_->first_lag || !bars.first_lag()) return;
        const BarBuilder::Lag& lag = *bars.first_lag();
        const ClockTime tick = decode_time(lag.tick_time), end = decode_time(lag.bar_end);
        report_->first_lag = RunReport::Lag{
            lag.tick + 2, TickMoment{{}, tick.hour, tick.minute},
            TickMoment{{}, end.hour, end.minute},
            static_cast<std::uint64_t>(std::llround((lag.tick_time - lag.bar_end) * 24 * 60))};
    }
    void bar(bool last) {
        if (!report_) return;
        ++report_->bars_written;
        if (last && data_lines_ == 0) report_->empty_bar_written = true;
    }
    // The line after the ticks counted: the one that failed, when cutting failed.
    std::uint64_t next_line() const noexcept { return data_lines_ + 2; }

    // Once every line is read: what a Ctrl-Z that ended the input left unread.
    void input_read(const InputFile& input) {
        if (!report_ || !input.ended_at_ctrl_z()) return;
        const unsigned long long size =
            input.size_when_opened() != 0 ? input.size_when_opened() : input.size_now();
        const unsigned long long after = input.ctrl_z_offset() + 1;
        if (input.reads_at_offsets() && size != 0) {
            report_->bytes_after_ctrl_z = size > after ? size - after : 0;
        } else {
            // A stream may go on past what was read with the Ctrl-Z, and is not read on:
            // a terminal would wait for its user.
            report_->bytes_after_ctrl_z = input.read_after_ctrl_z();
            report_->all_bytes_after_ctrl_z = false;
        }
        report_->ctrl_z_before_end = report_->bytes_after_ctrl_z > 0;
    }

  private:
    RunReport* report_;
    std::optional<TickWatch> watch_;
    std::uint64_t data_lines_ = 0;
};

// Cuts and folds every data line; a line that does not cut fails with its line number.
void fold_data_lines(InputTicks& ticks, const Layout& layout, RunCount& count,
                     const std::function<void(std::span<const Tick>)>& fold) {
    try {
        ticks.fold(
            layout,
            [&](std::span<const Tick> folded, const TickOrder& order) {
                count.ticks(folded, order);
                fold(folded);
            },
            count.watching());
    } catch (Failure& failure) {
        if (!failure.about_output() && !dynamic_cast<const FileFailure*>(&failure)) {
            failure.set_line(count.next_line());
        }
        throw;
    }
}

// From reading the first line to the completion message.
void convert(ConversionHost& host, std::uint8_t& code, InputFile& input, LineWriter& writer,
             RunBuffers::Parts& buffers, const RunOptions& options, RunReport* report) {
    InputTicks ticks(input, options, buffers.first_block, buffers.cutting);
    RunCount count(report);
    const Layout& layout = write_header(ticks, writer, code);
    count.first_line(ticks.first_line_held_lf(), layout);
    if (options.separator_use == SeparatorUse::process_wide) {
        set_decimal_separator(layout.separator);
    }
    BarBuilder bars(host.period_minutes());
    std::string& line = buffers.bar_line;
    auto write = [&](const StampedBar& stamped, bool last) {
        write_bar(writer, line, layout, bars, stamped);
        count.bar(last);
    };
    fold_data_lines(ticks, layout, count, [&](std::span<const Tick> folded) {
        bars.add_all(folded, [&](const StampedBar& finished) { write(finished, false); });
        count.bars_folded(bars);
    });
    count.input_read(input);
    if (host.last_bar_wanted()) write(bars.last_bar(), true);
    // Only an output written out completely is reported as done.
    writer.flush();
    host.inform("Operazione completata. ", "Informazioni");
}

OutputFile create_output(const NamedFile& file, const InputFile& input, const RunOptions& options) {
    if (options.placement == OutputPlacement::whole) {
        return OutputFile::create_replacement(file, input);
    }
    return OutputFile::create(file, input);
}

// Runs one step of the run or of its clean-up; a later failure replaces an earlier one.
template <typename Action>
void keep_failure(std::exception_ptr& failure, Action action) noexcept {
    try {
        action();
    } catch (...) {
        failure = std::current_exception();
    }
}

}  // namespace

void run_conversion(ConversionHost& host, std::uint8_t& layout_code) {
    RunBuffers buffers;
    run_conversion(host, layout_code, buffers);
}

void run_conversion(ConversionHost& host, std::uint8_t& layout_code, RunBuffers& buffers,
                    const RunOptions& options) {
    run_conversion(host, layout_code, buffers, options, nullptr);
}

void run_conversion(ConversionHost& host, std::uint8_t& layout_code, RunBuffers& buffers,
                    const RunOptions& options, RunReport* report) {
    if (!overwrite_confirmed(host)) return;
    InputFile input = InputFile::open(host.input_file());
    OutputFile output =
        on_output([&] { return create_output(host.output_file(), input, options); });
    RunBuffers::Parts& parts = buffers.parts();
    LineWriter writer(output, parts.output);
    std::exception_ptr failure;
    {
        std::optional<DecimalSeparatorGuard> separator_guard;
        if (options.separator_use == SeparatorUse::process_wide) separator_guard.emplace();
        keep_failure(failure,
                     [&] { convert(host, layout_code, input, writer, parts, options, report); });
    }
    keep_failure(failure, [&] {
        writer.flush();
        on_output([&] { failure ? output.close() : output.commit(options.sync_to_disk); });
    });
    keep_failure(failure, [&] { input.close(); });
    if (failure) std::rethrow_exception(failure);
}

}  // namespace vellaro
