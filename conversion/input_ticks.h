#pragma once

// An input read as a run reads it: first its layout, told by the first line, then the ticks
// of its data lines in order. The run, its tests and the fuzz targets all read this way.

#include <cstdint>
#include <functional>
#include <span>
#include <string_view>

#include "file_access.h"
#include "layouts.h"
#include "line_blocks.h"
#include "parallel_cutting.h"
#include "vellaro/conversion_run.h"

namespace vellaro {

// What the layout's cut reads of a line, kept of a long line as it is read (LineReach).
LineReach reach_of(const Layout& layout) noexcept;

class InputTicks {
  public:
    // Blocks of options.block_size, or sized for the input; first_block and workspace are
    // the memory it reads and cuts in, which a caller may keep from run to run.
    InputTicks(InputFile& input, const RunOptions& options, LineBlock& first_block,
               CuttingWorkspace& workspace);

    // Recognises the layout from the first bytes of the first line and sets `code` as
    // recognise_layout does. The first line is read a block at a time: where the layout
    // copies it, `copy` gets it piece by piece as it is read (some pieces may be empty), and
    // otherwise it is read past and dropped, so that a line of any length costs one block.
    const Layout& read_layout(std::uint8_t& code,
                              const std::function<void(std::string_view piece)>& copy);

    // Whether the first line, as read, held a LF: one that ends no line.
    bool first_line_held_lf() const noexcept { return first_line_held_lf_; }

    // Cuts every data line with the run's kernel and threads and hands the ticks to fold,
    // in file order, as cut_and_fold does. Of a long line only what the layout reads is
    // kept (reach_of): one whose fields are longer fails.
    // With note_order, fold gets each block's order_of as well.
    void fold(const Layout& layout, const FoldTicks& fold, bool note_order = false);

  private:
    BlockReader reader_;
    const RunOptions& options_;
    LineBlock& first_block_;
    CuttingWorkspace& workspace_;
    bool first_line_held_lf_ = false;
};

}  // namespace vellaro
