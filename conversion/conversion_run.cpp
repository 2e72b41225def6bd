#include "vellaro/conversion_run.h"

#include <algorithm>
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

// From reading the first line to the completion message.
void convert(ConversionHost& host, std::uint8_t& code, InputFile& input, LineWriter& writer,
             RunBuffers::Parts& buffers, const RunOptions& options) {
    InputTicks ticks(input, options, buffers.first_block, buffers.cutting);
    const Layout& layout = write_header(ticks, writer, code);
    if (options.separator_use == SeparatorUse::process_wide) {
        set_decimal_separator(layout.separator);
    }
    BarBuilder bars(host.period_minutes());
    std::string& line = buffers.bar_line;
    auto write_finished = [&](const StampedBar& finished) {
        write_bar(writer, line, layout, bars, finished);
    };
    ticks.fold(layout, [&](std::span<const Tick> folded) { bars.add_all(folded, write_finished); });
    if (host.last_bar_wanted()) write_bar(writer, line, layout, bars, bars.last_bar());
    // Only an output written out completely is reported as done.
    writer.flush();
    host.inform("Operazione completata. ", "Informazioni");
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
    if (!overwrite_confirmed(host)) return;
    InputFile input = InputFile::open(host.input_file());
    OutputFile output = on_output([&] { return OutputFile::create(host.output_file(), input); });
    RunBuffers::Parts& parts = buffers.parts();
    LineWriter writer(output, parts.output);
    std::exception_ptr failure;
    {
        std::optional<DecimalSeparatorGuard> separator_guard;
        if (options.separator_use == SeparatorUse::process_wide) separator_guard.emplace();
        keep_failure(failure, [&] { convert(host, layout_code, input, writer, parts, options); });
    }
    keep_failure(failure, [&] {
        writer.flush();
        on_output([&] { output.close(); });
    });
    keep_failure(failure, [&] { input.close(); });
    if (failure) std::rethrow_exception(failure);
}

}  // namespace vellaro
