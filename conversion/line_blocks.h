#pragma once

#include <cstddef>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "file_access.h"
#include "vellaro/blocks.h"
#include "vellaro/failure.h"

namespace vellaro {

// Ends the input wherever it stands: the text before it on its line is read, nothing after.
constexpr char ctrl_z = 26;

// How much of a line a reader keeps for its cut: at most `kept` bytes from its start, the
// rest of a longer line read past as it streams, so that a line of any length costs no
// more memory than that. A layout's cut reads a line up to its marks_read-th mark and, with
// reads_rest, all of the line after that mark too. A longer line is given shortened to its
// kept bytes where their cut is that of the whole line (the fields read all lie in them, or
// no mark comes after them); otherwise it fails, a field it reads being too long.
struct LineReach {
    std::size_t kept = std::numeric_limits<std::size_t>::max();  // whole lines
    char mark = 0;
    unsigned marks_read = 0;
    bool reads_rest = true;

    // Whether the cut of `head`, the kept bytes of a longer line, is that of the whole line;
    // mark_after tells whether the bytes past them hold a mark.
    bool head_cuts_alike(std::string_view head, bool mark_after) const noexcept;
    // The failure of a line that is not.
    Failure too_long() const;
};

// What a run keeps of a line: a block.
constexpr std::size_t kept_of_a_line = default_block_size;

// A run of whole input lines with their line ends, as BlockReader or BlocksAtOffsets fills
// it: the bytes of its buffer from start_ to size_.
class LineBlock {
  public:
    std::string_view text() const noexcept { return {data_.get() + start_, size_ - start_}; }
    // The line after the text, the block's last, fails as LineReach::too_long(): the block's
    // own lines come before it.
    bool too_long_line_follows() const noexcept { return too_long_line_follows_; }
    // The bytes its buffer holds room for.
    std::size_t capacity() const noexcept { return capacity_; }

  private:
    friend class BlockReader;
    friend class BlocksAtOffsets;
    struct FreeBuffer {
        void operator()(char* data) const noexcept;
    };

    void resize(std::size_t capacity);
    // Room for `wanted` bytes from the buffer's start. A buffer grown for a long line is
    // brought back to size, so that one long line does not stay costly for the rest of the
    // run; one of the usual size, kept from a run of larger blocks, is kept as it is.
    void fit(std::size_t wanted);
    // Room for `needed` bytes from the buffer's start, growing by half at least.
    void grow_for(std::size_t needed);

    std::unique_ptr<char, FreeBuffer> data_;
    std::size_t capacity_ = 0;
    std::size_t start_ = 0;
    std::size_t size_ = 0;
    bool too_long_line_follows_ = false;
};

// Reads a text file in blocks that end where a line ends, so that each block can be split
// into lines on its own. The lines are those LineReader gives: a CR LF or a lone CR ends a
// line, even when the LF comes in the next read; a Ctrl-Z ends the input; a last line
// without a line end comes in the last block. A line longer than a block grows the block
// to hold it, up to what the reach keeps of a line (by default the whole line). A line that
// fails for its length (LineReach) fails in next(): it is always the first of its block.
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

    // Where in the file the lines that next() would give next start, so that the rest may be
    // read at offsets (BlocksAtOffsets); nothing once the input's end was read, or where the
    // file cannot be read at offsets.
    std::optional<unsigned long long> rest_offset() const;
    std::size_t block_size() const noexcept { return block_size_; }
    InputFile& file() const noexcept { return file_; }
    bool lone_lf_ends_line() const noexcept { return lone_lf_ends_line_; }

    // The reach of the lines next() gives from now on; no read is then longer than it keeps,
    // so that only the first line of a block can be longer.
    void set_reach(const LineReach& reach) noexcept;
    const LineReach& reach() const noexcept { return reach_; }

  private:
    void reserve(LineBlock& block);
    std::size_t read_into(LineBlock& block);
    bool ends_a_line(LineBlock& block, std::size_t scan_from);
    void keep_reach(LineBlock& block, std::size_t line_end, bool& shortened, bool& mark_after);

    InputFile& file_;
    unsigned long long bytes_read_ = 0;  // from the file, before anything is taken out
    std::size_t block_size_;
    std::string carry_;  // the start of a line whose end was not read yet
    bool input_done_ = false;
    bool lf_may_follow_ = false;  // the last block ended with a CR
    bool lone_lf_ends_line_;
    bool read_cr_last_ = false;  // the last byte read from the file was a CR
    std::string_view lines_after_first_;
    LineReach reach_;
};

// Turns each LF of data that does not follow a CR of the file into a CR, as lone_lf_ends_line
// asks; cr_before tells whether the byte before data was a CR. A LF turned so is no CR for the
// LF after it: two lone LFs are two line ends. Gives whether the last byte is a CR of the file.
bool end_lines_at_lone_lf(char* data, std::size_t count, bool cr_before) noexcept;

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
