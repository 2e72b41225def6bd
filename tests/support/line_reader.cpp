#include "tests/support/line_reader.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace vellaro {
namespace {
constexpr char ctrl_z = 26;

char* allocate(std::size_t size) {
    void* data = std::malloc(size);
    if (data == nullptr) throw std::bad_alloc();
    return static_cast<char*>(data);
}
}  // namespace

void LineReader::FreeBuffer::operator()(char* data) const noexcept {
    std::free(data);
}

LineReader::LineReader(InputFile& file, std::size_t block_size)
    : file_(file), buffer_(allocate(block_size)), capacity_(block_size) {}

bool LineReader::at_end() {
    skip_pending_lf();
    return !refill();
}

std::string_view LineReader::read_line() {
    skip_pending_lf();
    refill();
    std::size_t scanned = begin_;
    for (;;) {
        char* data = buffer_.get();
        auto* cr = static_cast<char*>(std::memchr(data + scanned, '\r', end_ - scanned));
        if (cr != nullptr) {
            std::string_view line(data + begin_, static_cast<std::size_t>(cr - data) - begin_);
            begin_ = static_cast<std::size_t>(cr - data) + 1;
            pending_lf_ = true;
            return line;
        }
        scanned = end_;
        if (!read_more(scanned)) {
            // read_more may have moved the buffer to grow it.
            std::string_view line(buffer_.get() + begin_, end_ - begin_);
            begin_ = end_;
            return line;
        }
    }
}

// A CR just read may be followed by the LF of a CR LF, possibly in the next block.
void LineReader::skip_pending_lf() {
    if (!pending_lf_) return;
    pending_lf_ = false;
    if (refill() && buffer_.get()[begin_] == '\n') ++begin_;
}

// Makes at least one unread character available unless the input is done. No line is
// held when this runs, so the buffer can start afresh.
bool LineReader::refill() {
    if (begin_ < end_) return true;
    begin_ = end_ = 0;
    return read_block() > 0;
}

// Reads more of the current line, which is moved to the front of a buffer grown when full.
bool LineReader::read_more(std::size_t& scanned) {
    if (input_done_) return false;
    char* data = buffer_.get();
    if (begin_ > 0) {
        std::memmove(data, data + begin_, end_ - begin_);
        scanned -= begin_;
        end_ -= begin_;
        begin_ = 0;
    }
    if (end_ == capacity_) {
        std::size_t grown = capacity_ + capacity_ / 2 + 1;
        void* moved = std::realloc(buffer_.get(), grown);
        if (moved == nullptr) throw std::bad_alloc();
        (void)buffer_.release();
        buffer_.reset(static_cast<char*>(moved));
        capacity_ = grown;
    }
    return read_block() > 0;
}

// Reads into the free end of the buffer; input from a Ctrl-Z on is never delivered, so
// the first one seen ends the input.
std::size_t LineReader::read_block() {
    if (input_done_) return 0;
    char* free_space = buffer_.get() + end_;
    std::size_t count = file_.read(free_space, capacity_ - end_);
    if (count == 0) {
        input_done_ = true;
        return 0;
    }
    if (auto* z = static_cast<char*>(std::memchr(free_space, ctrl_z, count))) {
        count = static_cast<std::size_t>(z - free_space);
        input_done_ = true;
    }
    end_ += count;
    return count;
}

}  // namespace vellaro
