#include "conversion/line_blocks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "conversion/blocks_at_offsets.h"
#include "conversion/parallel_cutting.h"
#include "tests/support/line_reader.h"
#include "tests/support/test_files.h"
#include "vellaro/failure.h"

namespace vellaro {
namespace {

using testing::TempDir;
using testing::with_cr_lf;
using testing::write_file;
using Lines = std::vector<std::string>;

// The lines as a conversion reads them line by line: the reference.
Lines read_by_line(const std::string& path) {
    InputFile file = InputFile::open(NamedFile{path});
    LineReader reader(file);
    Lines lines{std::string(reader.read_line())};
    while (!reader.at_end()) lines.emplace_back(reader.read_line());
    return lines;
}

// The lines as a conversion reads them in blocks: the first line a piece at a time, then
// every block after it, each split on its own.
Lines read_by_block(const std::string& path, std::size_t block_size, bool lone_lf = false) {
    InputFile file = InputFile::open(NamedFile{path});
    BlockReader reader(file, block_size, lone_lf);
    LineBlock block;
    Lines lines{read_first_line(reader, block)};
    LineCursor cursor(reader.lines_after_first());
    std::string_view line;
    for (;;) {
        while (cursor.next(line)) lines.emplace_back(line);
        if (!reader.next(block)) return lines;
        EXPECT_FALSE(block.text().empty());
        cursor = LineCursor(block.text());
    }
}

// The lines as cutters read them from a regular file: the first line and `serial` blocks
// in turn, then every block at its offset, until one where the input ends.
Lines read_at_offsets(const std::string& path, std::size_t block_size, int serial,
                      bool lone_lf = false) {
    InputFile file = InputFile::open(NamedFile{path});
    BlockReader reader(file, block_size, lone_lf);
    LineBlock block;
    Lines lines{read_first_line(reader, block)};
    std::string_view line;
    for (LineCursor cursor(reader.lines_after_first()); cursor.next(line);)
        lines.emplace_back(line);
    for (int i = 0; i < serial; ++i) {
        if (!reader.next(block)) return lines;
        for (LineCursor cursor(block.text()); cursor.next(line);) lines.emplace_back(line);
    }
    const auto offset = reader.rest_offset();
    if (!offset) {
        while (reader.next(block)) {
            for (LineCursor cursor(block.text()); cursor.next(line);) lines.emplace_back(line);
        }
        return lines;
    }
    const BlocksAtOffsets blocks(file, *offset, block_size, lone_lf);
    // Enough blocks for the file to grow to twice its size while read.
    const std::uint64_t most = 2 * std::filesystem::file_size(path) / block_size + 3;
    for (std::uint64_t k = 0; k < most; ++k) {
        const bool last = blocks.read(k, block);
        for (LineCursor cursor(block.text()); cursor.next(line);) lines.emplace_back(line);
        if (last) return lines;
    }
    ADD_FAILURE() << "no block ended the input";
    return lines;
}

const std::string nul("a\0b", 3);
const std::string inputs[] = {
    "",
    "\r\n",
    "\r\n\r\n",
    "\n",
    "\r",
    "\r\r",
    "\n\r\n",
    "a",
    "a\r\nb",
    "a\r\nb\r\n",
    "a\r\n\r\n",
    "a\rb\r",
    "a\r\r\n",
    "a\r\n\n\r\n",
    "a\nb\r\nc",
    "a\nb\n",
    "a\x1a"
    "b\r\nc",
    "a\r\n\x1a"
    "b\r\nc",
    "a\r\x1a\nb",
    "a\r\n\x1a",
    "\x1a",
    "ab\r\ncd\x1a\r\n",
    nul + "\r\n" + nul,
    "long line\r\nx\r\n\r\n\r\n",
    "ticker\tx\r\nA\tD\t0930\t1\t1\r\nA\tD\t0931\t2\t2",
    "\n\n",
    "a\n\nb\n",
    "a\r\n\n\r\r\n\nb",
    "a\n\x1a\nb",
    "ticker\tx\nA\tD\t0930\t1\t1\nA\tD\t0931\t2\t2\n",
};

TEST(BlockReader, GivesTheLinesOfTheLineReaderWhateverTheBlockSize) {
    TempDir dir;
    const std::string path = dir.file("in.txt");
    for (const std::string& input : inputs) {
        write_file(path, input);
        const Lines expected = read_by_line(path);
        for (std::size_t block : {1, 2, 3, 4, 7, 1 << 17}) {
            EXPECT_EQ(read_by_block(path, block), expected)
                << "input '" << input << "', block " << block;
            for (int serial : {0, 1}) {
                EXPECT_EQ(read_at_offsets(path, block, serial), expected)
                    << "input '" << input << "', block " << block << " at offsets after " << serial;
            }
        }
    }
}

// Read with a lone LF as a line end, a file gives the lines of its CR LF copy: two lone LFs
// make an empty line, a CR LF stays one line end even split between two reads.
TEST(BlockReader, ReadsALoneLfAsTheLineEndOfACrLfCopy) {
    TempDir dir;
    const std::string path = dir.file("in.txt");
    const std::string copy = dir.file("copy.txt");
    std::string mixed;
    for (int i = 0; i < 200; ++i) {
        mixed += std::string(static_cast<std::size_t>(i % 5), 'x');
        mixed += i % 3 == 0 ? "\n" : i % 3 == 1 ? "\r\n" : "\r";
    }
    std::vector<std::string> cases(std::begin(inputs), std::end(inputs));
    cases.push_back(mixed);
    for (const std::string& input : cases) {
        write_file(path, input);
        write_file(copy, with_cr_lf(input));
        const Lines expected = read_by_line(copy);
        for (std::size_t block : {1, 2, 3, 4, 7, 64, 1 << 17}) {
            EXPECT_EQ(read_by_block(path, block, true), expected)
                << "input '" << input << "', block " << block;
            EXPECT_EQ(read_at_offsets(path, block, 0, true), expected)
                << "input '" << input << "', block " << block << " at offsets";
        }
    }
}

// Every place of a CR LF relative to the ends of the reads, with lines of many lengths.
TEST(BlockReader, SplitsLinesAcrossReadsAsTheLineReaderDoes) {
    std::string input;
    for (int i = 0; i < 300; ++i) {
        input += std::string(static_cast<std::size_t>(i % 23), static_cast<char>('a' + i % 26));
        input += i % 7 == 0 ? "\r" : (i % 11 == 0 ? "\n\r\n" : "\r\n");
    }
    TempDir dir;
    const std::string path = dir.file("in.txt");
    write_file(path, input);
    const Lines expected = read_by_line(path);
    for (std::size_t block = 1; block <= 70; ++block) {
        EXPECT_EQ(read_by_block(path, block), expected) << "block " << block;
        EXPECT_EQ(read_at_offsets(path, block, 2), expected) << "block " << block << " at offsets";
    }
}

TEST(BlockReader, HoldsLinesLongerThanItsBlock) {
    std::string longest(3'000'000, 'x');
    longest[1'234'567] = '\n';
    TempDir dir;
    const std::string path = dir.file("in.txt");
    write_file(path, "head\r\n" + longest + "\r\ntail\r\nend");
    EXPECT_EQ(read_by_block(path, 4096), (Lines{"head", longest, "tail", "end"}));
    for (int serial : {0, 1}) {
        EXPECT_EQ(read_at_offsets(path, 4096, serial), (Lines{"head", longest, "tail", "end"}));
    }
}

// The lines cut at once stay few, whatever came before them.
TEST(BlockReader, HoldsAtMostABlockOfTextAfterTheFirstLineOfABlock) {
    std::string input = std::string(100'000, 'x') + "\r\n";
    for (int i = 0; i < 20'000; ++i) input += "ab\r\n";
    TempDir dir;
    const std::string path = dir.file("in.txt");
    write_file(path, input);
    InputFile file = InputFile::open(NamedFile{path});
    BlockReader reader(file, 4096);
    LineBlock block;
    std::size_t total = 0;
    while (reader.next(block)) {
        LineCursor lines(block.text());
        std::string_view first;
        lines.next(first);
        EXPECT_LE(lines.rest().size(), 4096u);
        total += block.text().size();
    }
    EXPECT_EQ(total, input.size());
}

// A line of many blocks costs a reader with a reach no more than a few: what it keeps of the
// line, and a block. Read in turn or at offsets, the line comes as its first kept bytes where
// their cut is the whole line's, and is left out, failing, where it is not; the lines around
// it come whole.
TEST(BlockReader, ReadsPastALongLineInBuffersOfAFewBlocks) {
    const LineReach quoted{kept_of_a_line, ',', 2, false};
    const LineReach tabbed{kept_of_a_line, '\t', 4, true};
    const std::string past(3'000'000, 'x');
    const std::string fields = "\"D\",\"1\",";
    const struct {
        LineReach reach;
        std::string line;
        bool kept;  // else it fails
    } cases[] = {
        {quoted, fields + past, true},              // past the fields read
        {quoted, fields + past + ",x", true},       // marks after them too
        {quoted, "\"D" + past, true},               // no mark: no field to read
        {quoted, "\"D" + past + fields, false},     // the stamp runs past what is kept
        {tabbed, "N\tD\t0930\t" + past, true},      // no price: its tab never comes
        {tabbed, "N\tD\t0930\t1\t" + past, false},  // the volume runs past
        {tabbed, past + "\tD\t0930\t1\t1", false},  // the name runs past
    };
    const std::string before = "head\r\n" + std::string(300, 'a') + "\r\n";
    const std::size_t bound = 4 * kept_of_a_line;
    TempDir dir;
    const std::string path = dir.file("in.txt");
    for (const auto& c : cases) {
        for (const char* end : {"\r\n", "\r", ""}) {
            write_file(path, before + c.line + end + (*end ? "after\r\n" : ""));
            Lines expected{"head", std::string(300, 'a')};
            expected.push_back(c.kept ? c.line.substr(0, kept_of_a_line) : "fails");
            if (c.kept && *end) expected.push_back("after");
            for (std::size_t block : {std::size_t{4096}, offset_block_size}) {
                for (const bool at_offsets : {false, true}) {
                    InputFile file = InputFile::open(NamedFile{path});
                    BlockReader reader(file, block);
                    reader.set_reach(c.reach);
                    LineBlock block_read;
                    Lines lines{read_first_line(reader, block_read)};
                    std::size_t most = 0;
                    auto take = [&] {
                        most = std::max(most, block_read.capacity());
                        std::string_view line;
                        for (LineCursor cursor(block_read.text()); cursor.next(line);) {
                            lines.emplace_back(line);
                        }
                    };
                    std::string_view line;
                    for (LineCursor cursor(reader.lines_after_first()); cursor.next(line);) {
                        lines.emplace_back(line);
                    }
                    try {
                        if (at_offsets && reader.rest_offset()) {
                            const BlocksAtOffsets blocks(file, *reader.rest_offset(), block, false,
                                                         c.reach);
                            for (std::uint64_t k = 0; k < 1000; ++k) {
                                const bool last = blocks.read(k, block_read);
                                take();
                                if (block_read.too_long_line_follows()) throw c.reach.too_long();
                                if (last) break;
                            }
                        } else {
                            while (reader.next(block_read)) take();
                        }
                    } catch (const Failure& failure) {
                        EXPECT_EQ(failure.message(),
                                  "I campi della riga superano i 131072 caratteri");
                        lines.emplace_back("fails");
                    }
                    const std::string how = "line of " + std::to_string(c.line.size()) +
                                            " bytes starting " + c.line.substr(0, 12) +
                                            (at_offsets ? ", at offsets" : ", in turn") +
                                            ", block " + std::to_string(block);
                    EXPECT_EQ(lines, expected) << how;
                    EXPECT_LE(most, bound) << how;
                }
            }
        }
    }
}

// An input that ends at a Ctrl-Z ends there for every block after it, whatever they hold.
TEST(BlocksAtOffsets, EveryBlockAfterACtrlZIsPastTheInputsEnd) {
    std::string input = "head\r\n";
    for (int i = 0; i < 50; ++i) input += "line\r\n";
    input += "\x1a";
    for (int i = 0; i < 500; ++i) input += "after\r\n";
    TempDir dir;
    const std::string path = dir.file("in.txt");
    write_file(path, input);
    const Lines expected = read_by_line(path);
    ASSERT_EQ(expected.size(), 51u);
    for (std::size_t block : {1, 3, 6, 64}) {
        EXPECT_EQ(read_at_offsets(path, block, 0), expected) << "block " << block;
    }
}

// A file that grows after its first line was read: every block is read at its offset after
// the change, so the lines are those of the file as it is then. One that shrinks fails
// where its end comes early, even before the lines read in turn.
TEST(BlocksAtOffsets, ReadsAFileAsItIsWhenItGrowsAndFailsWhenItShrinks) {
#ifdef _WIN32
    GTEST_SKIP() << "an open input is shared for reading only here: nobody can change it";
#endif
    std::string input = "head\r\n";
    for (int i = 0; i < 400; ++i) input += "line " + std::to_string(i) + "\r\n";
    TempDir dir;
    const std::string path = dir.file("in.txt");
    const std::string more = "more\r\nlast";
    const struct {
        std::string now;
    } cases[] = {
        {input + more},
        {input.substr(0, input.size() / 2)},
        {input.substr(0, 3)},
        {""},
    };
    for (const auto& c : cases) {
        write_file(path, input);
        InputFile file = InputFile::open(NamedFile{path});
        BlockReader reader(file, 64);
        LineBlock block;
        read_first_line(reader, block);
        if (!file.reads_at_offsets()) GTEST_SKIP() << "this system reads files in turn only";
        ASSERT_TRUE(reader.rest_offset());
        write_file(path, c.now);
        const BlocksAtOffsets blocks(file, *reader.rest_offset(), 64, false);
        Lines lines{"head"};
        std::string_view line;
        for (LineCursor cursor(reader.lines_after_first()); cursor.next(line);) {
            lines.emplace_back(line);
        }
        bool failed = false;
        try {
            for (std::uint64_t k = 0; k < 100; ++k) {
                const bool last = blocks.read(k, block);
                for (LineCursor cursor(block.text()); cursor.next(line);) lines.emplace_back(line);
                if (last) break;
            }
        } catch (const FileFailure& failure) {
            EXPECT_EQ(failure.message(), "Il file di ingresso si è accorciato mentre veniva letto");
            failed = true;
        }
        EXPECT_EQ(failed, c.now.size() < input.size()) << c.now.size() << " bytes";
        if (!failed) {
            EXPECT_EQ(lines, read_by_line(path));
        }
    }
}

}  // namespace
}  // namespace vellaro
