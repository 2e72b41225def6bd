#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "file_access.h"
#include "vellaro/blocks.h"

namespace vellaro {

// A run of whole input lines with their line ends, as BlockReader fills it.
class LineBlock {
  public:
    std::string_view text() const noexcept { return {data_.get(), size_}; }

  private:
    friend class BlockReader;
    struct FreeBuffer {
        void operator()(char* data) const noexcept;
    };

    std::unique_ptr<char, FreeBuffer> data_;
    std::size_t capacity_ = 0;
    std::size_t size_ = 0;
};

// Reads a text file in blocks that end where a line ends, so that each block can be split
// into lines on its own. The lines are those LineReader gives: a CR LF or a lone CR ends a
// line, even when the LF comes in the next read; a Ctrl-Z ends the input; a last line
// without a line end comes in the last block. A line longer than a block grows the block
// to hold it, so memory grows only with the longest line.
class BlockReader {
  public:
    static constexpr std::size_t default_block_size = vellaro::default_block_size;

    // With lone_lf_ends_line, a LF that does not follow a CR ends a line too: it is read as
    // a CR, so that the lines are those of a copy of the file with CR LF line ends.
    explicit BlockReader(InputFile& file, std::size_t block_size = default_block_size,
                         bool lone_lf_ends_line = false);

    // Fills block with the next lines; false, with the block empty, once no line is left.
    bool next(LineBlock& block);

    // The input's first line, a read at a time, so that a line of any length costs one
    // block: the next piece of it, in block, without its line end. `complete` is set with
    // its last piece, which may be empty. The whole lines read with that piece are then
    // lines_after_first(), still in block; next() goes on after them.
    std::string_view first_line_piece(LineBlock& block, bool& complete);
    std::string_view lines_after_first() const noexcept { return lines_after_first_; }

  private:
    void reserve(LineBlock& block);
    static void resize(LineBlock& block, std::size_t capacity);
    std::size_t read_into(LineBlock& block);
    void end_lines_at_lone_lf(char* data, std::size_t count) noexcept;
    bool ends_a_line(LineBlock& block, std::size_t scan_from);

    InputFile& file_;
    std::size_t block_size_;
    std::string carry_;  // the start of a line whose end was not read yet
    bool input_done_ = false;
    bool lf_may_follow_ = false;  // the last block ended with a CR
    bool lone_lf_ends_line_;
    bool read_cr_last_ = false;  // the last byte read from the file was a CR
    std::string_view lines_after_first_;
};

// The lines of a block's text, without their line ends.
class LineCursor {
  public:
    explicit LineCursor(std::string_view text) noexcept : rest_(text) {}

    // The next line; false when none is left.
    bool next(std::string_view& line) noexcept;

    // The text after the lines taken so far.
    std::string_view rest() const noexcept { return rest_; }

  private:
    std::string_view rest_;
};

// The input's whole first line, from its pieces, for tools and tests; empty for an empty
// input. A run never holds it whole.
std::string read_first_line(BlockReader& reader, LineBlock& block);

}  // namespace vellaro
