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
Lines read_by_block(const std::string& path, std::size_t block_size) {
    InputFile file = InputFile::open(NamedFile{path});
    BlockReader reader(file, block_size);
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

TEST(BlockReader, GivesTheLinesOfTheLineReaderWhateverTheBlockSize) {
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
    };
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
