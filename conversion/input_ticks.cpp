#include "input_ticks.h"

#include <algorithm>
#include <string>

#include "cutting/kernel.h"

namespace vellaro {
namespace {

// Blocks no larger than the input needs, so that a small input costs small buffers; a
// file that grows while it is read is still read whole, in more blocks.
std::size_t block_size_for(const InputFile& input, const RunOptions& options) {
    if (options.block_size != 0) return options.block_size;
    constexpr std::size_t smallest = 4096;
    const unsigned long long size = input.size_when_opened();
    if (size == 0 || size >= default_block_size) return default_block_size;
    return std::max<std::size_t>(smallest, static_cast<std::size_t>(size) + 1);
}

}  // namespace

LineReach reach_of(const Layout& layout) noexcept {
    // The quoted cut reads the stamp and the price, the fields before the second comma; the
    // tabbed cut reads every field, the volume being all the rest of the line.
    if (layout.family == LayoutFamily::quoted) return {kept_of_a_line, layout.mark, 2, false};
    return {kept_of_a_line, layout.mark, 4, true};
}

InputTicks::InputTicks(InputFile& input, const RunOptions& options, LineBlock& first_block,
                       CuttingWorkspace& workspace)
    : reader_(input, block_size_for(input, options), options.lone_lf_ends_line),
      options_(options),
      first_block_(first_block),
      workspace_(workspace) {}

const Layout& InputTicks::read_layout(std::uint8_t& code,
                                      const std::function<void(std::string_view)>& copy) {
    std::string start;  // no longer than the short string kept in place
    bool complete = false;
    std::string_view piece;
    auto next_piece = [&] {
        piece = reader_.first_line_piece(first_block_, complete);
        first_line_held_lf_ = first_line_held_lf_ || piece.find('\n') != std::string_view::npos;
    };
    while (!complete && start.size() < recognition_bytes) {
        next_piece();
        const std::size_t taken = std::min(piece.size(), recognition_bytes - start.size());
        start.append(piece.substr(0, taken));
        piece.remove_prefix(taken);
    }
    const Layout& layout = recognise_layout(start, code);
    if (!layout.copies_first_line()) {
        while (!complete) next_piece();
        return layout;
    }
    copy(start);
    copy(piece);
    while (!complete) {
        next_piece();
        copy(piece);
    }
    return layout;
}

void InputTicks::fold(const Layout& layout, const FoldTicks& fold, bool note_order) {
    reader_.set_reach(reach_of(layout));
    const CuttingKernel& kernel = options_.kernel ? *options_.kernel : best_kernel();
    const unsigned cutters =
        options_.cutters == RunOptions::automatic ? default_cutters() : options_.cutters;
    cut_and_fold(reader_, reader_.lines_after_first(), layout, kernel, fold, workspace_, cutters,
                 options_.serial_blocks, note_order, options_.give_way);
}

}  // namespace vellaro
