#pragma once

#include <cstddef>
#include <memory>
#include <string_view>

#include "conversion/file_access.h"

namespace vellaro {

// Reads a text file line by line in large blocks. A line ends at CR LF or at a lone CR; a
// LF alone is an ordinary character. A Ctrl-Z ends the input. Lines have no length limit:
// memory grows only with the longest line. A conversion reads through BlockReader, which
// hands out whole blocks of lines for cutting on several threads; this one-line-at-a-time
// reader states the same rules in their plainest form, and BlockReader is held to it.
class LineReader {
  public:
    static constexpr std::size_t default_block_size = 1 << 20;

    explicit LineReader(InputFile& file, std::size_t block_size = default_block_size);

    // True when no character is left or the next one is Ctrl-Z.
    bool at_end();

    // The next line without its line end; valid until the next call of either function.
    std::string_view read_line();

  private:
    struct FreeBuffer {
        void operator()(char* data) const noexcept;
    };

    void skip_pending_lf();
    bool refill();
    bool read_more(std::size_t& scanned);
    std::size_t read_block();

    InputFile& file_;
    std::unique_ptr<char, FreeBuffer> buffer_;
    std::size_t capacity_;
    std::size_t begin_ = 0;
    std::size_t end_ = 0;
    bool input_done_ = false;
    bool pending_lf_ = false;
};

}  // namespace vellaro
