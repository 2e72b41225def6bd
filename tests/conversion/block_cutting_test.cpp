// Each cutting kernel this processor runs, against cutting the same lines one by one: the
// ticks, and the failure that ends them, must be the same.
#include <gtest/gtest.h>

#if defined(_WIN32)
#include <windows.h>
#else
#include <sys/mman.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "conversion/bar_builder.h"
#include "conversion/cutting/kernel.h"
#include "conversion/cutting/wide_lines.h"
#include "conversion/layouts.h"
#include "conversion/line_blocks.h"
#include "conversion/numbers.h"
#include "vellaro/failure.h"

namespace vellaro {

// Kernels by name in the tests' reports; found there by argument-dependent lookup.
void PrintTo(const CuttingKernel* kernel, std::ostream* out) {
    *out << kernel->name;
}

namespace {

// A tick with its texts kept; doubles compared bit for bit.
struct KeptTick {
    std::string name;
    std::string date;
    std::uint64_t time = 0;
    std::uint64_t price = 0;
    std::uint64_t volume = 0;
    bool operator==(const KeptTick&) const = default;
};

KeptTick kept(const Tick& tick) {
    return {std::string(tick.name), std::string(tick.date), std::bit_cast<std::uint64_t>(tick.time),
            std::bit_cast<std::uint64_t>(tick.price), std::bit_cast<std::uint64_t>(tick.volume)};
}

struct Outcome {
    std::vector<KeptTick> ticks;
    std::string failure;
    bool operator==(const Outcome&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Outcome& outcome) {
    return out << outcome.ticks.size() << " ticks, failure '" << outcome.failure << "'";
}

Outcome line_by_line(std::uint8_t code, std::string_view text, char separator) {
    Outcome outcome;
    LineCursor lines(text);
    std::string_view line;
    const Layout& layout = layout_of_code(code);
    try {
        while (lines.next(line)) outcome.ticks.push_back(kept(layout.cut_line(line, separator)));
    } catch (const Failure& failure) {
        outcome.failure = failure.what();
    }
    return outcome;
}

Outcome as_block(const CuttingKernel& kernel, std::uint8_t code, std::string_view text,
                 char separator) {
    Outcome outcome;
    TickList ticks;
    const Layout& layout = layout_of_code(code);
    EXPECT_EQ(separator, layout.separator);
    try {
        kernel.cut_lines(layout, text, ticks);
    } catch (const Failure& failure) {
        outcome.failure = failure.what();
    }
    for (const Tick& tick : ticks) outcome.ticks.push_back(kept(tick));
    return outcome;
}

// Each line in the middle of a block, and last with and without a line end; also with
// lines enough after it for a cut from a look at the bytes ahead of each line.
void expect_same_cuts(const CuttingKernel& kernel, std::uint8_t code, char separator,
                      std::string_view good, const std::vector<std::string>& lines) {
    std::string goods;
    for (int i = 0; i < 8; ++i) goods.append(good).append("\r\n");
    for (const std::string& line : lines) {
        const std::string texts[] = {
            std::string(good) + "\r\n" + line + "\r\n" + std::string(good) + "\r\n",
            std::string(good) + "\r\n" + line,
            std::string(good) + "\r" + line + "\r\n",
            goods + line + "\r\n" + goods,
            goods + line + "\r" + goods,
            goods + line + "\n" + goods,
        };
        for (const std::string& text : texts) {
            EXPECT_EQ(as_block(kernel, code, text, separator), line_by_line(code, text, separator))
                << "line '" << line << "'";
        }
    }
}

// Texts around the plain form that the eight-byte path takes.
const std::vector<std::string> number_texts = {
    "1",         "12",        "1,5",       ",5",       "5,",      ",",         "12345678",
    "1234567,8", "123456789", "1,2345678", "1,23,4",   "-1,5",    "+1",        " 1",
    "1 ",        "1e3",       "1,5e-2",    "",         "x",       "12.5",      "0012,5000",
    "99999999",  "00000000",  "0,0000",    "1,000000", "25,1234", "9999999,9", ",1234567",
    "1\x80",     "1/",        "1:",        "0\xff",    "\t1",     "1,,",       "1,2,",
};

// Every kernel but the reference, each test skipped with one line where this processor
// cannot run it.
class CutLines : public testing::TestWithParam<const CuttingKernel*> {
  protected:
    void SetUp() override {
        if (!GetParam()->supported()) {
            GTEST_SKIP() << "this processor cannot run the " << GetParam()->name << " kernel";
        }
    }
    const CuttingKernel& kernel() const { return *GetParam(); }
};

std::vector<const CuttingKernel*> kernels_to_test() {
    std::vector<const CuttingKernel*> kernels;
    for (const CuttingKernel& kernel : cutting_kernels()) {
        if (kernel.name != "line-by-line") kernels.push_back(&kernel);
    }
    return kernels;
}

// Which kernels this processor runs, in one line: the kernel tests of the others are skipped.
TEST(CuttingKernels, ThisProcessorRunsThem) {
    std::vector<const CuttingKernel*> missing;
    for (const CuttingKernel& kernel : cutting_kernels()) {
        if (!kernel.supported()) missing.push_back(&kernel);
    }
    if (!missing.empty()) {
        GTEST_SKIP() << "this processor cannot run the " << kernel_names(missing)
                     << " kernel; tested here: " << kernel_names(supported_kernels());
    }
}

INSTANTIATE_TEST_SUITE_P(Kernels, CutLines, testing::ValuesIn(kernels_to_test()),
                         [](const auto& info) {
                             std::string name(info.param->name);
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

TEST_P(CutLines, TabbedLinesCutAsLineByLine) {
    std::vector<std::string> lines;
    for (const std::string& number : number_texts) {
        lines.push_back("ABC\tD1\t0931\t" + number + "\t300");
        lines.push_back("ABC\tD1\t0931\t12,5\t" + number);
    }
    for (const char* time :
         {"0931", "931", "09:31", "2400", "0960", "", "9", "-1", "$1F0", "0931x"}) {
        lines.push_back(std::string("ABC\tD1\t") + time + "\t1\t1");
    }
    for (const char* odd :
         {"ABC\tD1\t0931\t12,5", "ABC", "", "\t\t\t\t", "\t\t\t1\t1", "A\tB\t0930\t1\t2\t3",
          "A\tB\t0930\t1\t2\t", "A\tB\t0930\t1\t2\n", "A\tB\t0930\t1\t2\x1a"}) {
        lines.push_back(odd);
    }
    lines.push_back(std::string(70, 'N') + "\tD1\t0931\t1\t2");
    lines.push_back("A\tD1\t0931\t1" + std::string(100, ' ') + "\t2");
    // Lines that end around the 64th byte from their start, a field or a mark beyond it.
    for (std::size_t size = 58; size <= 67; ++size) {
        const std::string tail = "\tD1\t0931\t12,5\t300";
        lines.push_back(std::string(size - tail.size(), 'N') + tail);
        lines.push_back("N\tD1\t0931\t12,5\t" + std::string(size - 17, '1'));
        lines.push_back("N\tD1\t0931\t" + std::string(size - 13, '1') + "\t2");
    }
    // Lines longer than a look, up to and past two looks, their tabs in the 64 bytes that
    // end with their CR or not.
    for (std::size_t size : {90, 120, 126, 127, 128, 129, 131}) {
        lines.push_back(std::string(size - 17, 'N') + "\tD1\t0931\t12,5\t300");
    }
    for (std::size_t name = 40; name <= 50; ++name) {
        lines.push_back("A\t" + std::string(name, 'N') + "\tD1\t0931\t12,5\t300");
    }
    // Among lines short enough that a look holds several, among longer ones, and among
    // lines longer than a look.
    expect_same_cuts(kernel(), 2, ',', "X\tD\t1000\t1,25\t7", lines);
    expect_same_cuts(kernel(), 2, ',', "XXXXXXXXXXXXXXXXXXXX\tD\t1000\t1,25\t7", lines);
    expect_same_cuts(kernel(), 2, ',', std::string(80, 'X') + "\tD\t1000\t1,25\t7", lines);
}

TEST_P(CutLines, QuotedLinesCutAsLineByLine) {
    std::vector<std::string> lines;
    for (std::string number : number_texts) {
        for (char& c : number) c = c == ',' ? '.' : c;
        lines.push_back("\"D1234567 10:05:00\",\"" + number + "\",\"100\"");
    }
    for (const char* odd :
         {"\"D1234567 10:05:00\",\"7.25\"", "\"D1234567 10:05:00\",\"7.25\",", "\"X\",\"1\",",
          "\"D1234567 10:05:00\"", "", ",", ",,", ",\"1\",", "\"D 24:00\",\"1\",",
          "\"D1234567 10:05:00\",7.25,", "\"D1234567 10:05:00\",\"7.25\",\"1\",\"2\",3,4",
          "\"D1234567 1:5\",\"7.25\","}) {
        lines.push_back(odd);
    }
    // Stamps around the usual one: the time's forms and places, the date's length.
    for (const char* stamp :
         {"D1234567 10:05:00", "D1234567 1:05:00", "D1234567 24:00:00", "D1234567 23:60:00",
          "D1234567 10:5:00", "D1234567 10:05", "D1234567 10:0", "D1234567 1005",
          "D1234567 ab:cd:ef", "D1234567 10-05-00", "D1234567  9:05:00", "D1234567 09:05:00x",
          "D1234567 0:00:00", "D123456 10:05:00", "D12345678 10:05:00", "D1234567 10:05:0",
          "D1234567 10105000", "D1234567 12345678"}) {
        lines.push_back("\"" + std::string(stamp) + "\",\"7.25\",\"1\"");
    }
    // Prices quoted otherwise, or not at all.
    for (const char* price : {"''", "'7.25'", "7.25", "\"\"", "\"7\"", "\"7", "7\"", "\"\"\""}) {
        lines.push_back("\"D1234567 10:05:00\"," + std::string(price) + ",\"1\"");
    }
    // One comma only, late in the look, with digits after the line's CR where a second
    // comma's price would be.
    for (std::size_t spaces : {34, 37, 41}) {
        lines.push_back("\"D1234567 10:05:00\"" + std::string(spaces, ' ') + ",\r12345678,9");
    }
    lines.push_back("\"" + std::string(70, 'S') + "\",\"1.5\",\"1\"");
    // Lines that end around the 64th byte from their start, a field or a mark beyond it.
    for (std::size_t size = 58; size <= 67; ++size) {
        lines.push_back("\"D1234567 10:05:00\",\"7.25\",\"" + std::string(size - 30, '1') + "\"");
        lines.push_back("\"D1234567 10:05:00\",\"" + std::string(size - 23, '1') + "\",");
        lines.push_back("\"D1234567 10:05:00" + std::string(size - 20, ' ') + "\",");
    }
    // Lines longer than a look, whatever follows the price.
    for (std::size_t size : {64, 90, 127, 128, 140}) {
        lines.push_back("\"D1234567 10:05:00\",\"7.25\",\"" + std::string(size - 30, '1') + "\"");
    }
    expect_same_cuts(kernel(), 1, '.', "\"D1234567 10:00:00\",\"1.25\",\"7\"", lines);
    expect_same_cuts(kernel(), 1, '.',
                     "\"D1234567 10:00:00\",\"1.25\",\"" + std::string(60, '7') + "\"", lines);
}

// Fields of every length shift the marks over the 64-byte steps of the scan.
TEST_P(CutLines, MarksAnywhereInTheBlock) {
    std::string tabbed;
    std::string quoted;
    for (int i = 0; i < 400; ++i) {
        std::string filler(static_cast<std::size_t>(i * 7 % 67), 'a');
        tabbed += filler + "\tD\t0930\t" + std::to_string(i) + ",5\t" + std::to_string(i % 9);
        quoted += "\"D1234567 09:30:00" + filler + "\",\"" + std::to_string(i) + ".25\",\"" +
                  filler + "\"";
        tabbed += i % 5 == 0 ? "\r" : "\r\n";
        quoted += i % 5 == 0 ? "\r" : "\r\n";
    }
    const Outcome tabbed_lines = line_by_line(2, tabbed, ',');
    ASSERT_EQ(tabbed_lines.ticks.size(), 400u);
    EXPECT_EQ(as_block(kernel(), 2, tabbed, ','), tabbed_lines);
    const Outcome quoted_lines = line_by_line(1, quoted, '.');
    ASSERT_EQ(quoted_lines.failure, "");
    EXPECT_EQ(as_block(kernel(), 1, quoted, '.'), quoted_lines);
}

// Lines in one minute, and times that change in the hour alone, in the minute alone, in one
// digit, back to an earlier one, or at last to one that is no time, which ends the cut;
// from the block's first line, and after a line of another form.
TEST_P(CutLines, TimesChangingFromLineToLine) {
    const std::vector<std::string> times = {"0000", "0930",  "0930", "1030", "1031",
                                            "1021", "1030",  "0930", "2359", "0000",
                                            "0939", "09300", "0930", "0930", "0960"};
    std::string tabbed_lines;
    std::string quoted_lines;
    for (const std::string& time : times) {
        tabbed_lines += "A\tD1\t" + time + "\t1,25\t7\r\n";
        quoted_lines += "\"D1234567 " + time.substr(0, 2) + ":" + time.substr(2, 2) +
                        ":00\",\"1.25\",\"7\"\r\n";
    }
    const std::string tabbed_other = "A\tD1\t0930\t1,2500000000\t7\r\n";
    const std::string quoted_other = "\"D1234567 09:30:00\",\"1.2500000000\",\"7\"\r\n";
    for (const std::string& text : {tabbed_lines, tabbed_other + tabbed_lines}) {
        const Outcome lines = line_by_line(2, text, ',');
        ASSERT_EQ(lines.failure, "Invalid argument to time encode");
        EXPECT_EQ(as_block(kernel(), 2, text, ','), lines);
    }
    for (const std::string& text : {quoted_lines, quoted_other + quoted_lines}) {
        const Outcome lines = line_by_line(1, text, '.');
        ASSERT_EQ(lines.failure, "Invalid argument to time encode");
        EXPECT_EQ(as_block(kernel(), 1, text, '.'), lines);
    }
}

// A line that starts as the line before it does, and differs from it after: in its time's
// last digit, wherever the time lies against the first 32 bytes of the line; in its numbers;
// in a tab more or fewer after the time.
TEST_P(CutLines, LinesThatStartAsTheLineBefore) {
    for (std::size_t name = 1; name <= 30; ++name) {
        const std::string start = std::string(name, 'N') + "\tD1234567\t093";
        const std::string before = start + "0\t12,5\t300";
        const std::vector<std::string> lines = {
            start + "0\t12,5\t300",  start + "1\t12,5\t300",
            start + "0\t1\t3",       start + "0\t12345,25\t12345678",
            start + "0\t12,5\t3\t0", start + "0\t12,5",
            start + "0\t\t300",      start + "0\t12,5\t",
            start + "9\t12,5\t300",  start + "0x\t12,5\t300",
        };
        expect_same_cuts(kernel(), 2, ',', before, lines);
    }
    // Short lines, a look holding several.
    expect_same_cuts(kernel(), 2, ',', "A\t1\t0900\t25\t8",
                     {"A\t1\t0900\t2\t80", "A\t1\t0901\t25\t8", "A\t1\t0900\t25\t8\t",
                      "A\t1\t0900\t25", "A\t2\t0900\t25\t8", "B\t1\t0900\t25\t8"});
}

// Texts ending at every place of the last 64-byte step, with a mark or CR last or not.
TEST_P(CutLines, TextsOfEveryLength) {
    for (std::size_t zeros = 0; zeros < 140; ++zeros) {
        const std::string line = "A\tD\t0930\t1\t" + std::string(zeros, '0') + "1";
        for (const char* last : {"", "\r", "\r\n", "\t", "\n"}) {
            const std::string text = line + last;
            EXPECT_EQ(as_block(kernel(), 2, text, ','), line_by_line(2, text, ','))
                << text.size() << " bytes";
        }
    }
}

// A short line whose numbers end the text, in a buffer of the text's size alone, so that a
// read past its end shows under AddressSanitizer.
TEST_P(CutLines, NumbersAtTheEndOfTheText) {
    for (std::size_t size = 60; size <= 80; ++size) {
        for (const char* last : {"\r", "\r\n", ""}) {
            const std::string tail = std::string("\tD\t0930\t1,5\t7") + last;
            const std::string text = std::string(size - tail.size(), 'N') + tail;
            const std::unique_ptr<char[]> exact(new char[text.size()]);
            std::memcpy(exact.get(), text.data(), text.size());
            const std::string_view in_buffer(exact.get(), text.size());
            EXPECT_EQ(as_block(kernel(), 2, in_buffer, ','), line_by_line(2, text, ','))
                << size << " bytes";
        }
    }
}

// A copy of a text that ends where an unreadable page starts: a kernel that reads a byte
// past the text's end faults.
class TextBeforeAGuardPage {
  public:
    explicit TextBeforeAGuardPage(std::string_view text) {
#if defined(_WIN32)
        SYSTEM_INFO info;
        ::GetSystemInfo(&info);
        page_ = info.dwPageSize;
#else
        page_ = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
#endif
        const std::size_t readable = (text.size() + page_ - 1) / page_ * page_;
        size_ = readable + page_;
#if defined(_WIN32)
        base_ = static_cast<char*>(
            ::VirtualAlloc(nullptr, size_, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
        DWORD old;
        const bool guarded =
            base_ && ::VirtualProtect(base_ + readable, page_, PAGE_NOACCESS, &old);
#else
        void* mapped =
            ::mmap(nullptr, size_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        base_ = mapped == MAP_FAILED ? nullptr : static_cast<char*>(mapped);
        const bool guarded = base_ && ::mprotect(base_ + readable, page_, PROT_NONE) == 0;
#endif
        if (!guarded) throw std::runtime_error("no guard page");
        char* start = base_ + readable - text.size();
        std::memcpy(start, text.data(), text.size());
        text_ = {start, text.size()};
    }
    ~TextBeforeAGuardPage() {
#if defined(_WIN32)
        ::VirtualFree(base_, 0, MEM_RELEASE);
#else
        ::munmap(base_, size_);
#endif
    }
    TextBeforeAGuardPage(const TextBeforeAGuardPage&) = delete;
    TextBeforeAGuardPage& operator=(const TextBeforeAGuardPage&) = delete;

    std::string_view text() const noexcept {
        return text_;
    }

  private:
    std::size_t page_ = 0;
    std::size_t size_ = 0;
    char* base_ = nullptr;
    std::string_view text_;
};

// Lines of the usual forms, the last one ending the text, of every length around the
// 64 bytes looked at, with and without a line end.
TEST_P(CutLines, ReadsNothingPastTheEndOfTheText) {
    for (std::size_t lines = 1; lines <= 3; ++lines) {
        for (std::size_t size = 10; size <= 140; ++size) {
            for (const char* last : {"", "\r", "\r\n"}) {
                const std::string tabbed_line =
                    std::string(size > 15 ? size - 15 : 1, 'N') + "\tD\t0930\t1,5\t7" + last;
                const std::string quoted_line = "\"D1234567 10:05:00" +
                                                std::string(size > 30 ? size - 30 : 0, ' ') +
                                                "\",\"7.25\",\"1\"" + last;
                std::string tabbed, quoted;
                for (std::size_t i = 1; i < lines; ++i) {
                    tabbed += "A\tD\t0930\t2,5\t1\r\n";
                    quoted += "\"D1234567 10:00:00\",\"1.25\",\"7\"\r\n";
                }
                // Lines longer than a look before it, from the third round on.
                for (std::size_t i = 0; i < lines / 3; ++i) {
                    tabbed += std::string(83, 'L') + "\tD\t0930\t2,5\t1\r\n";
                    quoted += "\"D1234567 10:00:00\",\"1.25\",\"" + std::string(70, '7') + "\"\r\n";
                }
                tabbed += tabbed_line;
                quoted += quoted_line;
                const TextBeforeAGuardPage tabbed_text(tabbed), quoted_text(quoted);
                EXPECT_EQ(as_block(kernel(), 2, tabbed_text.text(), ','),
                          line_by_line(2, tabbed, ','))
                    << tabbed;
                EXPECT_EQ(as_block(kernel(), 1, quoted_text.text(), '.'),
                          line_by_line(1, quoted, '.'))
                    << quoted;
            }
        }
    }
}

// Texts of short lines, several to a look, of lengths that place the last lines' starts
// anywhere in the last looks.
TEST_P(CutLines, ReadsNothingPastTheEndOfShortLines) {
    for (std::size_t lines = 4; lines <= 24; ++lines) {
        for (std::size_t longer = 0; longer < 8; ++longer) {
            std::string text;
            for (std::size_t i = 0; i < lines; ++i) {
                text += "A\tD\t0930\t1\t" + std::string(1 + (i * longer) % 7, '7') + "\r\n";
            }
            const TextBeforeAGuardPage guarded(text);
            EXPECT_EQ(as_block(kernel(), 2, guarded.text(), ','), line_by_line(2, text, ','))
                << text;
        }
    }
}

TEST_P(CutLines, StopsAtTheFirstFailingLine) {
    const std::string text =
        "A\tD\t0930\t1\t1\r\nA\tD\t0931\t2\t2\r\nA\tD\t2500\t3\t3\r\nA\tD\t0932\tx\t4";
    TickList ticks;
    EXPECT_THROW(
        {
            try {
                kernel().cut_lines(ticker_layout, text, ticks);
            } catch (const Failure& failure) {
                EXPECT_STREQ(failure.what(), "Invalid argument to time encode");
                throw;
            }
        },
        Failure);
    ASSERT_EQ(ticks.size(), 2u);
    EXPECT_EQ(ticks[1].price, 2);
}

std::string decimal_outcome(auto parse) {
    try {
        return std::to_string(std::bit_cast<std::uint64_t>(parse()));
    } catch (const Failure& failure) {
        return failure.what();
    }
}

// Random short texts, most of them near the plain form, each with more or less of the
// buffer readable after it.
TEST(ParseDecimalIn, GivesWhatParseDecimalGives) {
    const std::string alphabet = "0123456789000000,,..+- eE\t";
    std::mt19937 random(7);
    std::string buffer(32, '\0');
    for (int i = 0; i < 200'000; ++i) {
        std::size_t size = random() % 11;
        for (std::size_t j = 0; j < 32; ++j) buffer[j] = alphabet[random() % alphabet.size()];
        std::size_t readable = size + random() % 10;
        std::string_view text(buffer.data(), size);
        const char separator = i % 2 == 0 ? ',' : '.';
        ASSERT_EQ(decimal_outcome(
                      [&] { return parse_decimal_in(text, buffer.data() + readable, separator); }),
                  decimal_outcome([&] { return parse_decimal(text, separator); }))
            << "text '" << text << "', separator " << separator;
    }
}

// Two random short texts read at once, against each read alone: the same values, taken
// exactly when the eight-byte read takes both.
TEST(TwoShortDecimals, GiveWhatShortDecimalGivesEach) {
    if (!wide_lines_supported()) GTEST_SKIP() << "this processor has no 256-bit compares";
#if VELLARO_HAS_WIDE_LINES
    const std::string alphabet = "0123456789000000,,..+- eE\t/:";
    std::mt19937 random(11);
    std::string buffer(32, '\0');
    for (int i = 0; i < 200'000; ++i) {
        for (char& c : buffer) c = alphabet[random() % alphabet.size()];
        const std::size_t sizes[] = {random() % 10, random() % 10};
        const char* texts[] = {buffer.data(), buffer.data() + 16};
        const char separator = i % 2 == 0 ? ',' : '.';
        double alone[2];
        bool both = true;
        for (int k = 0; k < 2; ++k) {
            both &= sizes[k] - 1 < 8 && short_decimal(texts[k], sizes[k], separator, alone[k]);
        }
        double together[2] = {-7, -7};
        ASSERT_EQ(two_short_decimals(texts[0], sizes[0], texts[1], sizes[1], separator, together),
                  both)
            << "'" << std::string_view(texts[0], sizes[0]) << "' and '"
            << std::string_view(texts[1], sizes[1]) << "', separator " << separator;
        if (!both) continue;
        for (int k = 0; k < 2; ++k) {
            EXPECT_EQ(std::bit_cast<std::uint64_t>(together[k]),
                      std::bit_cast<std::uint64_t>(parse_decimal({texts[k], sizes[k]}, separator)))
                << "'" << std::string_view(texts[k], sizes[k]) << "'";
        }
    }
#endif
}

struct WrittenBar {
    std::string name;
    std::string date;
    std::string stamp;
    std::vector<double> values;
    bool operator==(const WrittenBar&) const = default;
};

WrittenBar written(const BarBuilder& bars, const StampedBar& stamped) {
    const Bar& bar = stamped.bar;
    return {std::string(bars.name()),
            std::string(bars.date()),
            std::to_string(stamped.time.hour) + ":" + std::to_string(stamped.time.minute),
            {bar.open, bar.high, bar.low, bar.close, bar.volume}};
}

TEST(BarBuilderAddAll, FoldsAsAddDoesWithTheFinishingTicksNames) {
    std::vector<std::string> names;
    TickList ticks;
    for (unsigned i = 0; i < 200; ++i) names.push_back(std::to_string(i / 3) + "N");
    for (unsigned i = 0; i < 200; ++i) {
        Tick tick;
        tick.name = names[i];
        tick.date = names[199 - i];
        unsigned minute = 9 * 60 + 30 + i * 7 % 40 + i / 2;
        tick.time = encode_time(minute / 60, minute % 60);
        tick.price = i % 13;
        tick.volume = i;
        ticks.push_back(tick);
    }
    BarBuilder one_by_one(5);
    std::vector<WrittenBar> expected;
    for (const Tick& tick : ticks) {
        if (auto finished = one_by_one.add(tick))
            expected.push_back(written(one_by_one, *finished));
    }
    for (std::size_t chunk : {1, 2, 7, 200}) {
        BarBuilder bars(5);
        std::vector<WrittenBar> bars_written;
        for (std::size_t at = 0; at < ticks.size(); at += chunk) {
            // Texts that die after the call, as a block's do.
            std::vector<Tick> part(
                ticks.begin() + static_cast<long>(at),
                ticks.begin() + static_cast<long>(std::min(at + chunk, ticks.size())));
            std::vector<std::string> texts;
            texts.reserve(2 * part.size());
            for (Tick& tick : part) {
                tick.name = texts.emplace_back(tick.name);
                tick.date = texts.emplace_back(tick.date);
            }
            bars.add_all(part,
                         [&](const StampedBar& b) { bars_written.push_back(written(bars, b)); });
            for (std::string& text : texts) text.assign(text.size(), '?');
        }
        EXPECT_EQ(bars_written, expected) << "chunk " << chunk;
        EXPECT_EQ(written(bars, bars.last_bar()), written(one_by_one, one_by_one.last_bar()));
    }
}

}  // namespace
}  // namespace vellaro
