#include "conversion/line_blocks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/line_reader.h"
#include "tests/support/test_files.h"

namespace vellaro {
namespace {

using testing::TempDir;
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
        }
    }
}

// The file with a CR put before each LF that does not follow a CR.
std::string with_cr_lf(const std::string& text) {
    std::string copy;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) copy += '\r';
        copy += text[i];
    }
    return copy;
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
    }
}

TEST(BlockReader, HoldsLinesLongerThanItsBlock) {
    std::string longest(3'000'000, 'x');
    longest[1'234'567] = '\n';
    TempDir dir;
    const std::string path = dir.file("in.txt");
    write_file(path, "head\r\n" + longest + "\r\ntail\r\nend");
    EXPECT_EQ(read_by_block(path, 4096), (Lines{"head", longest, "tail", "end"}));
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

}  // namespace
}  // namespace vellaro
