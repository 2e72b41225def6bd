/*
 * Checks how a file falls into lines: one helper gathers what a LineReader yields until its end,
 * and the tests compare that with lists written out by hand.
 */
#include "tests/support/line_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/test_files.h"

namespace vellaro {
namespace {

using testing::TempDir;
using testing::write_file;

// Reads the way a conversion does: one first line, then lines while not at the end.
std::vector<std::string> read_all(const std::string& path, std::size_t block_size) {
    InputFile file = InputFile::open(NamedFile{path});
    LineReader reader(file, block_size);
    // The first read comes before any check for the end, so an empty file gives one empty line.
    std::vector<std::string> lines{std::string(reader.read_line())};
    while (!reader.at_end()) lines.emplace_back(reader.read_line());
    return lines;
}

using Lines = std::vector<std::string>;

// A CR ends a line with or without a LF after it, a LF alone stays in its line, and a Ctrl-Z
// (\x1a) ends the input.
TEST(LineReader, SplitsAtCrLfAndLoneCrWhateverTheBlockSize) {
    struct Case {
        std::string bytes;
        Lines lines;
    };
    const std::string nul("a\0b", 3);
    const Case cases[] = {
        {"a\r\nb", {"a", "b"}},
        {"a\r\nb\r\n", {"a", "b"}},
        {"a\r\n\r\n", {"a", ""}},
        {"a\rb\r", {"a", "b"}},
        {"a\r\r\n", {"a", ""}},
        {"a\nb\r\nc", {"a\nb", "c"}},
        {"a\nb\n", {"a\nb\n"}},
        {"", {""}},
        {"\r\n", {""}},
        {"\r\n\r\n", {"", ""}},
        {"\n", {"\n"}},
        {"a\x1a"
         "b\r\nc",
         {"a"}},
        {"a\r\n\x1a"
         "b\r\nc",
         {"a"}},
        {"a\r\x1a\nb", {"a"}},
        {"\x1a", {""}},
        {nul + "\r\n" + nul, {nul, nul}},
        {"long line\r\nx\r\n\r\n\r\n", {"long line", "x", "", ""}},
    };
    TempDir dir;
    std::string path = dir.file("in.txt");
    for (const auto& c : cases) {
        write_file(path, c.bytes);
        // Small blocks part a CR from its LF: with 2 bytes, "a\r\nb" comes as "a\r" and "\nb", yet
        // must give two lines.
        for (std::size_t block : {1, 2, 3, 7, 1 << 20}) {
            EXPECT_EQ(read_all(path, block), c.lines) << "block " << block;
        }
    }
}

TEST(LineReader, HoldsLinesLongerThanItsBlock) {
    TempDir dir;
    std::string path = dir.file("in.txt");
    std::string longest(3'000'000, 'x');
    // The LF alone must stay inside the line, which spans over 700 blocks.
    longest[1'234'567] = '\n';
    write_file(path, "head\r\n" + longest + "\r\ntail");
    EXPECT_EQ(read_all(path, 4096), (Lines{"head", longest, "tail"}));
}

}  // namespace
}  // namespace vellaro
