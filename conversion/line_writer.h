#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "file_access.h"
#include "vellaro/failure.h"

namespace vellaro {

// Runs an operation on the output file: its file failures are marked as the output's, so
// that a caller can tell which file failed.
template <typename Operation>
decltype(auto) on_output(Operation operation) {
    try {
        return operation();
    } catch (const FileFailure& failure) {
        if (failure.about_output()) throw;
        throw FileFailure(failure.code(), true);
    } catch (const Failure& failure) {
        if (failure.about_output()) throw;
        throw Failure(failure.message(), true);
    }
}

// Writes lines, each followed by CR LF, through a buffer.
class LineWriter {
  public:
    static constexpr std::size_t default_capacity = 1 << 16;

    explicit LineWriter(OutputFile& file, std::size_t capacity = default_capacity);
    // Buffers in `buffer`, which a caller may keep from run to run; it is left empty.
    LineWriter(OutputFile& file, std::string& buffer, std::size_t capacity = default_capacity);

    void write_line(std::string_view line);
    // A line a piece at a time: its text, then its end.
    void write(std::string_view text) { append(text); }
    void end_line() { append("\r\n"); }

    // Writes out what the buffer holds. After a failed write the buffer is dropped, so a
    // later flush never writes the same bytes twice.
    void flush();

  private:
    void append(std::string_view text);

    OutputFile& file_;
    std::string own_buffer_;
    std::string& buffer_;
    std::size_t capacity_;
};

}  // namespace vellaro
