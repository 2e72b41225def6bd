#include "conversion_run.h"

#include <algorithm>
#include <exception>
#include <optional>
#include <string>

#include "bar_builder.h"
#include "decimal_separator.h"
#include "layouts.h"
#include "line_blocks.h"
#include "line_writer.h"
#include "parallel_cutting.h"

namespace vellaro {
namespace {

bool overwrite_confirmed(ConversionHost& host) {
    FileSpec output = host.output_file();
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

// Blocks no larger than the input needs, so that a small input costs small buffers; a
// file that grows while it is read is still read whole, in more blocks.
std::size_t block_size_for(const InputFile& input, const RunOptions& options) {
    if (options.block_size != 0) return options.block_size;
    constexpr std::size_t smallest = 4096;
    const unsigned long long size = input.size_when_opened();
    if (size == 0 || size >= BlockReader::default_block_size)
        return BlockReader::default_block_size;
    return std::max<std::size_t>(smallest, static_cast<std::size_t>(size) + 1);
}

// Recognises the layout from the first bytes of the first line and writes the header: the
// layout's own, or the first line itself, copied as it is read. A line of any length is
// read a block at a time; the rest of one that is not copied is read past and dropped.
const Layout& write_header(BlockReader& reader, LineBlock& block, LineWriter& writer,
                           std::uint8_t& code) {
    std::string start;  // no longer than the short string kept in place
    bool complete = false;
    std::string_view piece;
    while (!complete && start.size() < recognition_bytes) {
        piece = reader.first_line_piece(block, complete);
        const std::size_t taken = std::min(piece.size(), recognition_bytes - start.size());
        start.append(piece.substr(0, taken));
        piece.remove_prefix(taken);
    }
    const Layout& layout = recognise_layout(start, code);
    if (!layout.copies_first_line()) {
        while (!complete) reader.first_line_piece(block, complete);
        writer.write_line(layout.header);
        return layout;
    }
    writer.write(start);
    writer.write(piece);
    while (!complete) writer.write(reader.first_line_piece(block, complete));
    writer.end_line();
    return layout;
}

// From reading the first line to the completion message.
void convert(ConversionHost& host, std::uint8_t& code, InputFile& input, LineWriter& writer,
             RunBuffers& buffers, const RunOptions& options) {
    BlockReader reader(input, block_size_for(input, options));
    const Layout& layout = write_header(reader, buffers.first_block, writer, code);
    if (options.separator_use == SeparatorUse::process_wide) {
        set_decimal_separator(layout.separator);
    }
    BarBuilder bars(host.period_minutes());
    std::string& line = buffers.bar_line;
    auto write_finished = [&](const StampedBar& finished) {
        write_bar(writer, line, layout, bars, finished);
    };
    const CuttingKernel& kernel = options.kernel ? *options.kernel : best_kernel();
    const unsigned cutters =
        options.cutters == RunOptions::automatic ? default_cutters() : options.cutters;
    cut_and_fold(
        reader, layout, kernel,
        [&](std::span<const Tick> ticks) { bars.add_all(ticks, write_finished); }, buffers.cutting,
        cutters, options.serial_blocks);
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
    OutputFile output = OutputFile::create(host.output_file(), input);
    LineWriter writer(output, buffers.output);
    std::exception_ptr failure;
    {
        std::optional<DecimalSeparatorGuard> separator_guard;
        if (options.separator_use == SeparatorUse::process_wide) separator_guard.emplace();
        keep_failure(failure, [&] { convert(host, layout_code, input, writer, buffers, options); });
    }
    keep_failure(failure, [&] {
        writer.flush();
        output.close();
    });
    keep_failure(failure, [&] { input.close(); });
    if (failure) std::rethrow_exception(failure);
}

}  // namespace vellaro
