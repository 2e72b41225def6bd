#include "line_writer.h"

namespace vellaro {

// The buffer grows as lines come, up to its capacity: a small output costs a small buffer.
LineWriter::LineWriter(OutputFile& file, std::size_t capacity)
    : LineWriter(file, own_buffer_, capacity) {}

LineWriter::LineWriter(OutputFile& file, std::string& buffer, std::size_t capacity)
    : file_(file), buffer_(buffer), capacity_(capacity) {
    buffer_.clear();
}

void LineWriter::write_line(std::string_view line) {
    append(line);
    append("\r\n");
}

void LineWriter::append(std::string_view text) {
    if (buffer_.size() + text.size() > capacity_) flush();
    if (text.size() >= capacity_) {
        on_output([&] { file_.write(text.data(), text.size()); });
    } else {
        buffer_.append(text);
    }
}

void LineWriter::flush() {
    // Emptied on every path, keeping its capacity.
    struct Emptier {
        std::string& buffer;
        ~Emptier() { buffer.clear(); }
    } emptier{buffer_};
    on_output([&] { file_.write(buffer_.data(), buffer_.size()); });
}

}  // namespace vellaro
