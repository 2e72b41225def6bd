// The line reader, and the block reader with its line cursor, against the plain reading of
// the text-file rules, with block sizes small enough that CR, LF and Ctrl-Z fall on every
// block boundary; then blocks read at offsets against the block reader, with and without
// lone LFs as line ends; then both with a reach that keeps a few bytes of a line against the
// plain reading with its long lines shortened or failed.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "check.h"
#include "conversion/blocks_at_offsets.h"
#include "conversion/line_blocks.h"
#include "memory_file.h"
#include "reference_lines.h"
#include "tests/support/line_reader.h"

using namespace vellaro;
using namespace vellaro::fuzz;

namespace {

std::string describe(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += printable(line) + " ";
    return text;
}

// As the run reads: the first line unconditionally, then lines while not at the end.
std::vector<std::string> read_all(LineReader& reader, bool ask_twice) {
    std::vector<std::string> lines;
    lines.emplace_back(reader.read_line());
    while (!reader.at_end() && (!ask_twice || !reader.at_end())) {
        lines.emplace_back(reader.read_line());
    }
    return lines;
}

// Where the lines read end with a line that fails for its length.
const std::string too_long = "<too long>";

// As the run reads blocks: the first line of the first block, then every other line.
std::vector<std::string> read_all_in_blocks(BlockReader& reader) {
    std::vector<std::string> lines;
    LineBlock block;
    try {
        while (reader.next(block)) {
            LineCursor cursor(block.text());
            for (std::string_view line; cursor.next(line);) lines.emplace_back(line);
        }
    } catch (const Failure&) {
        lines.push_back(too_long);
    }
    if (lines.empty()) lines.emplace_back();  // the first line of an empty input
    return lines;
}

// As cutters read a regular file: `serial` blocks in turn after the first line, then every
// block at its offset until one where the input ends or a line fails for its length.
std::vector<std::string> read_all_at_offsets(InputFile& file, std::size_t block_size,
                                             unsigned serial, bool lone_lf,
                                             const LineReach& reach = {}) {
    BlockReader reader(file, block_size, lone_lf);
    reader.set_reach(reach);
    LineBlock block;
    std::vector<std::string> lines;
    auto take = [&](std::string_view text) {
        LineCursor cursor(text);
        for (std::string_view line; cursor.next(line);) lines.emplace_back(line);
    };
    try {
        for (unsigned i = 0; i < serial && reader.next(block); ++i) take(block.text());
        const auto offset = reader.rest_offset();
        if (!offset) {
            while (reader.next(block)) take(block.text());
        } else {
            const BlocksAtOffsets blocks(file, *offset, block_size, lone_lf, reach);
            std::uint64_t k = 0;
            for (bool last = false; !last; ++k) {
                last = blocks.read(k, block);
                take(block.text());
                if (block.too_long_line_follows()) {
                    lines.push_back(too_long);
                    break;
                }
                if (k > file.size_when_opened() + 2) property_failed("no block ends the input");
            }
        }
    } catch (const Failure&) {
        lines.push_back(too_long);
    }
    if (lines.empty()) lines.emplace_back();  // the first line of an empty input
    return lines;
}

// The whole lines as a reader with `reach` gives them: a line longer than it keeps is cut
// to its kept bytes where they hold the marks read and no more is read, or where no mark
// comes after them; any other fails, and no line after it is read.
std::vector<std::string> within_reach(const std::vector<std::string>& lines,
                                      const LineReach& reach) {
    std::vector<std::string> kept;
    for (const std::string& line : lines) {
        if (line.size() <= reach.kept) {
            kept.push_back(line);
            continue;
        }
        const std::string head = line.substr(0, reach.kept);
        const auto marks = static_cast<unsigned>(std::count(head.begin(), head.end(), reach.mark));
        const bool alike = marks >= reach.marks_read
                               ? !reach.reads_rest
                               : line.find(reach.mark, reach.kept) == std::string::npos;
        if (!alike) {
            kept.push_back(too_long);
            break;
        }
        kept.push_back(head);
    }
    return kept;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    // Or one block larger than the input, as a run sizes them for a small file: the readers'
    // own 1 MiB, in several buffers an input, cost 40 ms an input under the sanitizers.
    const std::size_t block_size = data[0] & 0x80 ? size + 1 : 1 + data[0] % 32;
    const bool ask_twice = data[0] & 0x40;
    std::string_view input(reinterpret_cast<const char*>(data + 1), size - 1);

    static MemoryFile file;  // kept from input to input: a file made anew costs more
    file.reset(input);
    InputFile opened = InputFile::open(file.named_file());
    LineReader reader(opened, block_size);
    std::vector<std::string> got = read_all(reader, ask_twice);

    std::vector<std::string> expected = reference_lines(input);
    if (expected.empty()) expected.emplace_back();  // the first read of an empty input
    if (got != expected) {
        property_failed("input " + printable(input) + " block " + std::to_string(block_size) +
                        "\n read:     " + describe(got) + "\n expected: " + describe(expected));
    }
    if (!reader.at_end() || !reader.read_line().empty()) {
        property_failed("input " + printable(input) + ": more after the end");
    }

    InputFile again = InputFile::open(file.named_file());
    BlockReader blocks(again, block_size);
    std::vector<std::string> in_blocks = read_all_in_blocks(blocks);
    if (in_blocks != expected) {
        property_failed("input " + printable(input) + " blocks of " + std::to_string(block_size) +
                        "\n read:     " + describe(in_blocks) +
                        "\n expected: " + describe(expected));
    }

    // The first line is cut from the blocks read in turn, as a run reads it.
    const unsigned serial = 1 + static_cast<unsigned>(size % 3);
    for (bool lone_lf : {false, true}) {
        InputFile in_turn = InputFile::open(file.named_file());
        BlockReader reader(in_turn, block_size, lone_lf);
        const std::vector<std::string> wanted = read_all_in_blocks(reader);
        InputFile at_offsets = InputFile::open(file.named_file());
        const std::vector<std::string> read =
            read_all_at_offsets(at_offsets, block_size, serial, lone_lf);
        if (read != wanted) {
            property_failed("input " + printable(input) + " blocks of " +
                            std::to_string(block_size) + " at offsets after " +
                            std::to_string(serial) + (lone_lf ? ", lone LF" : "") +
                            "\n read:     " + describe(read) + "\n expected: " + describe(wanted));
        }

        // A few bytes kept of a line, with the marks of either layout family.
        const LineReach reach = size % 2 ? LineReach{1 + size * 7 % 40, ',', 2, false}
                                         : LineReach{1 + size * 7 % 40, '\t', 4, true};
        const std::vector<std::string> reached = within_reach(wanted, reach);
        InputFile kept_in_turn = InputFile::open(file.named_file());
        BlockReader kept_reader(kept_in_turn, block_size, lone_lf);
        kept_reader.set_reach(reach);
        InputFile kept_at_offsets = InputFile::open(file.named_file());
        for (const auto& [how, read] :
             {std::pair{"in turn", read_all_in_blocks(kept_reader)},
              std::pair{"at offsets", read_all_at_offsets(kept_at_offsets, block_size, serial,
                                                          lone_lf, reach)}}) {
            if (read != reached) {
                property_failed("input " + printable(input) + " blocks of " +
                                std::to_string(block_size) + " " + how + ", " +
                                std::to_string(reach.kept) + " bytes kept of a line" +
                                (lone_lf ? ", lone LF" : "") + "\n read:     " + describe(read) +
                                "\n expected: " + describe(reached));
            }
        }
    }
    return 0;
}
