#include "line_blocks.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

namespace vellaro {
namespace {

// The last CR in [from, end), or nullptr.
const char* last_cr(const char* from, const char* end) noexcept {
    while (end != from) {
        if (*--end == '\r') return end;
    }
    return nullptr;
}
}  // namespace

void LineBlock::FreeBuffer::operator()(char* data) const noexcept {
    std::free(data);
}

BlockReader::BlockReader(InputFile& file, std::size_t block_size, bool lone_lf_ends_line)
    : file_(file),
      block_size_(std::max<std::size_t>(block_size, 1)),
      lone_lf_ends_line_(lone_lf_ends_line) {}

void BlockReader::set_reach(const LineReach& reach) noexcept {
    reach_ = reach;
    block_size_ = std::min(block_size_, std::max<std::size_t>(reach.kept, 1));
}

// Until a line end is read, the block holds the start of its first line alone.
bool BlockReader::next(LineBlock& block) {
    reserve(block);
    block.start_ = 0;
    std::memcpy(block.data_.get(), carry_.data(), carry_.size());
    block.size_ = carry_.size();
    carry_.clear();
    bool shortened = false;
    bool mark_after = false;
    bool ended = false;
    while (!input_done_ && !ended) {
        std::size_t scan_from = block.size_;  // what came before holds no CR
        if (read_into(block) == 0) continue;
        ended = ends_a_line(block, scan_from);
        // The first line ends at the first CR read, or goes on past the bytes read.
        const char* data = block.data_.get();
        const auto* cr = static_cast<const char*>(
            ended ? std::memchr(data + scan_from, '\r', block.size_ - scan_from) : nullptr);
        keep_reach(block, cr ? static_cast<std::size_t>(cr - data) : block.size_, shortened,
                   mark_after);
    }
    if (shortened && !reach_.head_cuts_alike({block.data_.get(), reach_.kept}, mark_after)) {
        throw reach_.too_long();
    }
    return ended || block.size_ > 0;  // the last line may have no line end
}

// Drops the bytes of the block's first line, [0, line_end), past what the reach keeps, noting
// whether they hold a mark, and moves what follows the line up after the bytes kept.
void BlockReader::keep_reach(LineBlock& block, std::size_t line_end, bool& shortened,
                             bool& mark_after) {
    const std::size_t kept = reach_.kept;
    if (line_end <= kept) return;
    char* data = block.data_.get();
    mark_after = mark_after || std::memchr(data + kept, reach_.mark, line_end - kept) != nullptr;
    std::memmove(data + kept, data + line_end, block.size_ - line_end);
    block.size_ -= line_end - kept;
    shortened = true;
}

bool LineReach::head_cuts_alike(std::string_view head, bool mark_after) const noexcept {
    unsigned marks = 0;
    const char* const end = head.data() + head.size();
    for (const char* p = head.data(); marks < marks_read; ++p, ++marks) {
        p = static_cast<const char*>(std::memchr(p, mark, static_cast<std::size_t>(end - p)));
        if (p == nullptr) break;
    }
    if (marks == marks_read) return !reads_rest;
    return !mark_after;
}

Failure LineReach::too_long() const {
    return Failure("I campi della riga superano i " + std::to_string(kept) + " caratteri");
}

std::string_view BlockReader::first_line_piece(LineBlock& block, bool& complete) {
    reserve(block);
    block.start_ = 0;
    block.size_ = 0;
    if (input_done_ || read_into(block) == 0) {
        complete = true;
        return {};
    }
    const char* data = block.data_.get();
    const auto* cr = static_cast<const char*>(std::memchr(data, '\r', block.size_));
    if (cr == nullptr) {
        complete = input_done_;
        return {data, block.size_};
    }
    complete = true;
    const std::size_t line_end = static_cast<std::size_t>(cr - data);
    std::size_t next = line_end + 1;
    if (next < block.size_ && data[next] == '\n') ++next;
    // The whole lines after it stay where they are, to be cut first, as the rest of a block.
    if (ends_a_line(block, next)) {
        lines_after_first_ = {data + next, block.size_ - next};
    } else {
        lf_may_follow_ = next == block.size_ && data[next - 1] == '\r';
        carry_.assign(data + next, block.size_ - next);
    }
    return {data, line_end};
}

// Room for the carried line start and a full read.
void BlockReader::reserve(LineBlock& block) {
    block.fit(carry_.size() + block_size_);
}

void LineBlock::fit(std::size_t wanted) {
    const std::size_t keep_up_to = 2 * std::max(wanted, default_block_size);
    if (capacity_ < wanted || capacity_ > keep_up_to) resize(wanted);
}

void LineBlock::grow_for(std::size_t needed) {
    if (capacity_ < needed) resize(std::max(needed, capacity_ + capacity_ / 2 + 1));
}

void LineBlock::resize(std::size_t capacity) {
    void* moved = std::realloc(data_.get(), capacity);
    if (moved == nullptr) throw std::bad_alloc();
    (void)data_.release();
    data_.reset(static_cast<char*>(moved));
    capacity_ = capacity;
}

// The carried bytes are the file's, but for LFs turned into CRs, which keeps their count.
std::optional<unsigned long long> BlockReader::rest_offset() const {
    if (input_done_ || !file_.reads_at_offsets()) return std::nullopt;
    return bytes_read_ - carry_.size();
}

// Appends what the next read gives, up to a Ctrl-Z, less the LF of a CR LF split between
// two reads; 0 when that leaves nothing. A read is never longer than a block, even into a
// block grown for a long line, so that no block holds more than a block's worth of lines
// after the first.
std::size_t BlockReader::read_into(LineBlock& block) {
    block.grow_for(block.size_ + 1);
    char* free_space = block.data_.get() + block.size_;
    std::size_t wanted = std::min(block.capacity_ - block.size_, block_size_);
    std::size_t count = file_.read(free_space, wanted);
    bytes_read_ += count;
    if (lone_lf_ends_line_ && count > 0) {
        read_cr_last_ = end_lines_at_lone_lf(free_space, count, read_cr_last_);
    }
    if (count == 0) input_done_ = true;
    if (auto* z = static_cast<char*>(std::memchr(free_space, ctrl_z, count))) {
        const auto before = static_cast<std::size_t>(z - free_space);
        file_.note_ctrl_z(bytes_read_ - count + before, count - before - 1);
        count = before;
        input_done_ = true;
    }
    if (lf_may_follow_ && count > 0) {
        lf_may_follow_ = false;
        if (free_space[0] == '\n') std::memmove(free_space, free_space + 1, --count);
    }
    block.size_ += count;
    return count;
}

// Ends the block after its last line end, if [scan_from, size) has one, and carries the
// rest over to the next block.
bool BlockReader::ends_a_line(LineBlock& block, std::size_t scan_from) {
    const char* data = block.data_.get();
    const char* cr = last_cr(data + scan_from, data + block.size_);
    if (cr == nullptr) return false;
    std::size_t end = static_cast<std::size_t>(cr - data) + 1;
    if (end < block.size_ && data[end] == '\n') ++end;
    lf_may_follow_ = end == block.size_ && data[end - 1] == '\r';
    carry_.assign(data + end, block.size_ - end);
    block.size_ = end;
    return true;
}

bool end_lines_at_lone_lf(char* data, std::size_t count, bool cr_before) noexcept {
    if (count == 0) return cr_before;
    char* const end = data + count;
    const char* turned = nullptr;  // the last LF turned into a CR
    for (char* lf = data; (lf = static_cast<char*>(std::memchr(lf, '\n', end - lf))); ++lf) {
        const bool after_cr = lf == data ? cr_before : lf[-1] == '\r' && lf - 1 != turned;
        if (!after_cr) {
            *lf = '\r';
            turned = lf;
        }
    }
    return end[-1] == '\r' && end - 1 != turned;
}

bool LineCursor::next(std::string_view& line) noexcept {
    if (rest_.empty()) return false;
    std::size_t length = rest_.find('\r');
    if (length == std::string_view::npos) {
        line = rest_;
        rest_ = {};
        return true;
    }
    line = rest_.substr(0, length);
    std::size_t skip = length + 1;
    if (skip < rest_.size() && rest_[skip] == '\n') ++skip;
    rest_.remove_prefix(skip);
    return true;
}

std::string read_first_line(BlockReader& reader, LineBlock& block) {
    std::string line;
    bool complete = false;
    while (!complete) line += reader.first_line_piece(block, complete);
    return line;
}

}  // namespace vellaro
