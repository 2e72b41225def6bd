// Engine faults that the fuzz targets found, kept as plain tests.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "conversion/numbers.h"
#include "tests/support/line_reader.h"
#include "tests/support/test_files.h"
#include "vellaro/failure.h"

namespace vellaro {
namespace {

using testing::TempDir;
using testing::write_file;

// A last line that ends exactly where the buffer is full makes the reader grow the buffer
// before it learns that nothing follows; the line must come from the grown buffer. (Under
// AddressSanitizer the old one is a use after free.)
TEST(ReaderAtBufferEdge, DeliversALastLineThatFillsTheBuffer) {
    struct Case {
        std::string bytes;
        std::vector<std::string> lines;
    };
    const std::string full(64, 'q');   // one whole block
    const std::string grown(97, 'g');  // 64 grown once by the reader's rule
    const Case cases[] = {
        {full, {full}},
        {grown, {grown}},
        {"x\r\n" + full.substr(3), {"x", full.substr(3)}},  // moved to the front, then full
        {full + "\x1a" + "after", {full}},                  // Ctrl-Z right after a full block
        {full + "\r", {full}},                              // its CR in the next block
    };
    TempDir dir;
    const std::string path = dir.file("in.txt");
    for (const Case& c : cases) {
        write_file(path, c.bytes);
        InputFile input = InputFile::open(NamedFile{path});
        LineReader reader(input, 64);
        std::vector<std::string> lines{std::string(reader.read_line())};
        while (!reader.at_end()) lines.emplace_back(reader.read_line());
        EXPECT_EQ(lines, c.lines) << "input of " << c.bytes.size() << " bytes";
    }
}

// A NUL of the refused text is shown escaped, so that what(), a C string, holds the whole
// message too.
TEST(FailureMessage, ShowsANulOfTheRefusedTextEscaped) {
    const std::string text("12\0,5", 5);
    try {
        parse_decimal(text, ',');
        ADD_FAILURE() << "accepted";
    } catch (const Failure& failure) {
        EXPECT_EQ(failure.message(), "'12\\x00,5' is not a valid floating point value");
        EXPECT_EQ(std::string(failure.what()), failure.message());
        Failure copy = failure;
        EXPECT_EQ(copy.message(), failure.message());
    }
}

}  // namespace
}  // namespace vellaro
