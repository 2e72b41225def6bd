#include "blocks_at_offsets.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace vellaro {
namespace {
constexpr std::size_t more_needed = ~std::size_t{0};
constexpr std::size_t copy_alignment = 64;
}  // namespace

bool BlocksAtOffsets::read(std::uint64_t k, LineBlock& block) const {
    const unsigned long long offset = start_ + k * block_size_;
    // The bytes before the block's offset tell whether a line starts right at it.
    const std::size_t before = static_cast<std::size_t>(std::min<unsigned long long>(offset, 2));
    const unsigned long long read_from = offset - before;
    const std::size_t wanted = copy_alignment + before + block_size_;
    block.fit(wanted);
    // The system copies a file's bytes several times faster to memory at the same place in
    // a cache line as they are in the file.
    const std::size_t origin =
        (read_from - reinterpret_cast<std::uintptr_t>(block.data_.get())) % copy_alignment;
    block.start_ = block.size_ = origin;  // what line_start may look back to
    bool at_end = fill(block, read_from, before + block_size_);
    const std::size_t own = origin + before;  // the block's offset, in the buffer
    const std::size_t next = own + block_size_;
    block.too_long_line_follows_ = false;
    const std::size_t first = line_start(block, own, at_end);
    if (first == more_needed || first >= next) {
        block.start_ = block.size_;  // a line from an earlier block goes on past this one
        return at_end;
    }
    // The last line goes on to where the next block's first line starts: usually a few
    // bytes on, so the reads past the block start small. One that may be longer than the
    // reach keeps is read on by end_long_line.
    std::size_t from = next;
    std::size_t end;
    for (std::size_t step = 4096; (end = line_start(block, from, at_end)) == more_needed;
         step = std::min(2 * step, block_size_)) {
        if (block.size_ - first > reach_.kept) {
            return end_long_line(block, first, last_line_start(block, first, next),
                                 read_from + (block.size_ - origin), at_end);
        }
        from = block.size_;  // its last byte, a CR, is looked at again with the one after
        at_end = fill(block, read_from + (block.size_ - origin), step);
    }
    if (end - first > reach_.kept) {
        return end_long_line(block, first, last_line_start(block, first, next),
                             read_from + (block.size_ - origin), at_end);
    }
    const bool input_ends = at_end && end == block.size_;
    block.start_ = first;
    block.size_ = end;
    // A line starts at `first`, so no CR of the file comes right before a LF there.
    if (lone_lf_ends_line_) {
        (void)end_lines_at_lone_lf(block.data_.get() + first, end - first, false);
    }
    return input_ends;
}

// Ends the block after its last line, which starts at `line` and may be longer than the
// reach keeps: what the buffer holds past what is kept of it is read past a block at a time,
// noting whether it holds a mark, until the line ends. file_at is the file's offset of the
// buffer's end, at_end whether the input ends there.
bool BlocksAtOffsets::end_long_line(LineBlock& block, std::size_t first, std::size_t line,
                                    unsigned long long file_at, bool at_end) const {
    const std::size_t keep_end = line + reach_.kept;
    bool shortened = false;
    bool mark_after = false;
    std::size_t scan = line;
    std::size_t stop;
    for (;;) {
        stop = line_end(block, scan);
        char* data = block.data_.get();
        if (stop > keep_end) {
            const std::size_t past = std::max(scan, keep_end);
            mark_after =
                mark_after || std::memchr(data + past, reach_.mark, stop - past) != nullptr;
            shortened = true;
        }
        if (stop < block.size_ || at_end) break;
        block.size_ = std::min(block.size_, keep_end);
        scan = block.size_;
        at_end = fill(block, file_at, block_size_);
        file_at += block.size_ - scan;
    }
    char* data = block.data_.get();
    if (shortened) {  // what ends the line, and any bytes after it, come after the bytes kept
        std::memmove(data + keep_end, data + stop, block.size_ - stop);
        block.size_ -= stop - keep_end;
        stop = keep_end;
    }
    std::size_t end = stop;
    if (stop < block.size_) {
        if (data[stop] == '\r' && stop + 1 == block.size_ && !at_end) {
            at_end = fill(block, file_at, 1);  // whether a LF comes with the CR
            data = block.data_.get();
        }
        end = stop + 1;
        if (data[stop] == '\r' && end < block.size_ && data[end] == '\n') ++end;
    }
    const bool input_ends = at_end && end == block.size_;
    block.too_long_line_follows_ =
        shortened && !reach_.head_cuts_alike({data + line, reach_.kept}, mark_after);
    block.start_ = first;
    block.size_ = block.too_long_line_follows_ ? line : end;
    if (lone_lf_ends_line_) {
        (void)end_lines_at_lone_lf(data + first, block.size_ - first, false);
    }
    return input_ends;
}

// Where the block's last line starts: the last place in [first, next) where a line starts,
// `first` being one, told as line_start tells it.
std::size_t BlocksAtOffsets::last_line_start(const LineBlock& block, std::size_t first,
                                             std::size_t next) const noexcept {
    const char* data = block.data_.get();
    for (std::size_t i = next - 1; i > first; --i) {
        const char before = data[i - 1];
        if (before == '\r' && data[i] != '\n') return i;
        if (before == '\n' &&
            (lone_lf_ends_line_ || (i - 1 > block.start_ && data[i - 2] == '\r'))) {
            return i;
        }
    }
    return first;
}

// Where the line that goes on at `from` ends: its CR, or with lone_lf_ends_line a LF, or the
// end of the bytes read.
std::size_t BlocksAtOffsets::line_end(const LineBlock& block, std::size_t from) const noexcept {
    const char* data = block.data_.get();
    const std::size_t count = block.size_ - from;
    const auto* cr = static_cast<const char*>(std::memchr(data + from, '\r', count));
    std::size_t end = cr ? static_cast<std::size_t>(cr - data) : block.size_;
    if (lone_lf_ends_line_) {
        if (const auto* lf = static_cast<const char*>(std::memchr(data + from, '\n', end - from))) {
            end = static_cast<std::size_t>(lf - data);
        }
    }
    return end;
}

// Appends up to count bytes read at offset, up to a Ctrl-Z; true if the input ends in them.
bool BlocksAtOffsets::fill(LineBlock& block, unsigned long long offset, std::size_t count) const {
    block.grow_for(block.size_ + count);
    char* free_space = block.data_.get() + block.size_;
    std::size_t got = file_.read_at(free_space, count, offset);
    bool at_end = got < count;
    if (auto* z = static_cast<char*>(std::memchr(free_space, ctrl_z, got))) {
        const auto before = static_cast<std::size_t>(z - free_space);
        file_.note_ctrl_z(offset + before, got - before - 1);
        got = before;
        at_end = true;
    }
    block.size_ += got;
    return at_end;
}

// The first place at or after `from` in the block where a line starts: after a CR that no
// LF follows, after a CR LF, and with lone_lf_ends_line after any LF. The block's end, if
// the input ends (at_end) before one; more_needed if the bytes read cannot tell yet.
std::size_t BlocksAtOffsets::line_start(const LineBlock& block, std::size_t from,
                                        bool at_end) const noexcept {
    if (from == block.start_) return from;  // the start of the file
    const char* data = block.data_.get();
    const std::size_t size = block.size_;
    for (std::size_t i = from - 1; i < size; ++i) {
        if (data[i] == '\r') {
            if (i + 1 == size) break;
            return data[i + 1] == '\n' ? i + 2 : i + 1;
        }
        // Only the first byte looked at can be the LF of a CR LF not seen above.
        if (data[i] == '\n' && (lone_lf_ends_line_ || (i > block.start_ && data[i - 1] == '\r'))) {
            return i + 1;
        }
    }
    return at_end ? size : more_needed;
}

}  // namespace vellaro
