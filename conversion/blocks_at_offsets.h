#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "file_access.h"
#include "line_blocks.h"

namespace vellaro {

// Reads the lines of a regular file from `start` on in blocks that threads may read at once,
// each on its own: block k holds, whole, the lines that start in [start + k × block_size,
// start + (k + 1) × block_size), read at their offsets. Where a line starts is told by the
// bytes around it alone (the two before, for a LF, and the one after a CR), so the lines
// are those BlockReader gives, without reading the blocks in turn. `start` must be where a
// line starts (BlockReader::rest_offset()).
class BlocksAtOffsets {
  public:
    // Lines are kept as `reach` has it, which keeps whole lines by default; the block size
    // is then no more than it keeps, so that only the last line of a block can be longer.
    BlocksAtOffsets(InputFile& file, unsigned long long start, std::size_t block_size,
                    bool lone_lf_ends_line, const LineReach& reach = {}) noexcept
        : file_(file),
          start_(start),
          block_size_(std::min(block_size, std::max<std::size_t>(reach.kept, 1))),
          lone_lf_ends_line_(lone_lf_ends_line),
          reach_(reach) {}

    // Fills block with the lines of block k; true when the input ends in it (at the end of
    // the file or at a Ctrl-Z), so that no later block holds a line of it. A last line that
    // fails for its length is left out, the block telling so (too_long_line_follows()).
    bool read(std::uint64_t k, LineBlock& block) const;

  private:
    bool fill(LineBlock& block, unsigned long long offset, std::size_t count) const;
    std::size_t line_start(const LineBlock& block, std::size_t from, bool at_end) const noexcept;
    std::size_t last_line_start(const LineBlock& block, std::size_t first,
                                std::size_t next) const noexcept;
    std::size_t line_end(const LineBlock& block, std::size_t from) const noexcept;
    bool end_long_line(LineBlock& block, std::size_t first, std::size_t line,
                       unsigned long long file_at, bool at_end) const;

    InputFile& file_;
    const unsigned long long start_;
    const std::size_t block_size_;
    const bool lone_lf_ends_line_;
    const LineReach reach_;
};

}  // namespace vellaro
