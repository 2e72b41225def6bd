// Cutting on several threads against cutting line by line: the same ticks reach the fold
// in the same order, and the same failure ends them at the same line, however the input
// falls into blocks.
#include "conversion/parallel_cutting.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "conversion/bar_builder.h"
#include "conversion/cutting/kernel.h"
#include "conversion/input_ticks.h"
#include "tests/support/line_reader.h"
#include "tests/support/scripted_host.h"
#include "tests/support/standard_input.h"
#include "tests/support/test_files.h"
#include "vellaro/failure.h"

namespace vellaro {
namespace {

using testing::TempDir;
using testing::with_cr_lf;
using testing::write_file;

struct Folded {
    std::vector<std::string> ticks;  // one text per tick, doubles as bits
    std::string failure;
    bool operator==(const Folded&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Folded& folded) {
    return out << folded.ticks.size() << " ticks, failure '" << folded.failure << "'";
}

std::string text_of(const Tick& tick) {
    return std::string(tick.name) + '|' + std::string(tick.date) + '|' +
           std::to_string(std::bit_cast<std::uint64_t>(tick.time)) + '|' +
           std::to_string(std::bit_cast<std::uint64_t>(tick.price)) + '|' +
           std::to_string(std::bit_cast<std::uint64_t>(tick.volume));
}

// The reference: the data lines read and cut one by one, as far as the first failure.
Folded line_by_line(const std::string& path, std::uint8_t code, char separator) {
    InputFile file = InputFile::open(NamedFile{path});
    LineReader reader(file);
    reader.read_line();
    Folded folded;
    try {
        while (!reader.at_end())
            folded.ticks.push_back(
                text_of(layout_of_code(code).cut_line(reader.read_line(), separator)));
    } catch (const Failure& failure) {
        folded.failure = failure.what();
    }
    return folded;
}

// How many blocks the calling thread cuts before cutters start, how many cutters, and when
// they leave the rest to the others.
struct Threads {
    unsigned cutters;
    unsigned serial_blocks = 0;
    GiveWay give_way = GiveWay::when_held_off;
};

std::ostream& operator<<(std::ostream& out, const Threads& threads) {
    out << threads.cutters << " cutters after " << threads.serial_blocks << " serial blocks";
    if (threads.give_way == GiveWay::after_one_block) out << ", all but one giving way";
    return out;
}

// How a run reads beside its blocks and threads.
struct Reading {
    const CuttingKernel* kernel = nullptr;  // the best
    bool lone_lf_ends_line = false;
};

// What a run folds, reading the input as a run does. The fold fails at tick number
// fold_fails_at, if given.
Folded in_blocks(const std::string& path, std::uint8_t code, char separator, std::size_t block_size,
                 Threads threads, long fold_fails_at = -1, Reading reading = {}) {
    EXPECT_EQ(separator, layout_of_code(code).separator);
    InputFile file = InputFile::open(NamedFile{path});
    RunOptions options;
    options.kernel = reading.kernel;
    options.lone_lf_ends_line = reading.lone_lf_ends_line;
    options.block_size = block_size;
    options.cutters = threads.cutters;
    options.serial_blocks = threads.serial_blocks;
    options.give_way = threads.give_way;
    LineBlock first_block;
    CuttingWorkspace workspace;
    InputTicks input(file, options, first_block, workspace);
    Folded folded;
    try {
        std::uint8_t found = 0;
        const Layout& layout = input.read_layout(found, [](std::string_view) {});
        EXPECT_EQ(found, code);
        input.fold(layout, [&](std::span<const Tick> ticks, const TickOrder&) {
            EXPECT_FALSE(ticks.empty());
            for (const Tick& tick : ticks) {
                if (static_cast<long>(folded.ticks.size()) == fold_fails_at) {
                    throw Failure("fold failed");
                }
                folded.ticks.push_back(text_of(tick));
            }
        });
    } catch (const Failure& failure) {
        folded.failure = failure.what();
    }
    return folded;
}

std::string ticker_input(int lines) {
    std::string text = "ticker\tx\r\n";
    for (int i = 0; i < lines; ++i) {
        int minute = 9 * 60 + i * 500 / lines;  // a trading day, whatever the count
        char line[64];
        std::snprintf(line, sizeof line, "N%d\tD%d\t%02d%02d\t%d,%d\t%d%s", i % 4, i / 50,
                      minute / 60, minute % 60, i % 97, i % 10000, i * 37 % 1000,
                      i % 9 == 0 ? "\r" : "\r\n");
        text += line;
    }
    return text;
}

const Threads thread_counts[] = {{0},
                                 {1},
                                 {2},
                                 {3},
                                 {4},
                                 {2, 1},
                                 {2, 3},
                                 {3, 8},
                                 {8, 1},
                                 {3, 1, GiveWay::after_one_block},
                                 {8, 2, GiveWay::after_one_block}};
const std::size_t block_sizes[] = {1, 5, 64, 1000, 1 << 17};

// Each kernel in a test of its own, skipped where this processor cannot run it, so that no
// test program runs for minutes under Wine: there a sleeping thread is woken through the
// Wine server, and eight cutters passing turns over blocks of a few bytes take seconds a
// kernel.
class CutAndFoldWith : public ::testing::TestWithParam<const CuttingKernel*> {
  protected:
    void SetUp() override {
        if (!GetParam()->supported()) {
            GTEST_SKIP() << "this processor cannot run the " << GetParam()->name << " kernel";
        }
    }
};

std::vector<const CuttingKernel*> every_kernel() {
    std::vector<const CuttingKernel*> kernels;
    for (const CuttingKernel& kernel : cutting_kernels()) kernels.push_back(&kernel);
    return kernels;
}

INSTANTIATE_TEST_SUITE_P(Kernels, CutAndFoldWith, ::testing::ValuesIn(every_kernel()),
                         [](const auto& info) {
                             std::string name(info.param->name);
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

TEST_P(CutAndFoldWith, FoldsEveryTickInFileOrder) {
    TempDir dir;
    const std::string path = dir.file("in.txt");
    write_file(path, ticker_input(3000));
    const Folded expected = line_by_line(path, 2, ',');
    ASSERT_EQ(expected.ticks.size(), 3000u);
    for (std::size_t block : block_sizes) {
        for (Threads threads : thread_counts) {
            EXPECT_EQ(in_blocks(path, 2, ',', block, threads, -1, {GetParam()}), expected)
                << "block " << block << ", " << threads;
        }
    }
}

TEST_P(CutAndFoldWith, EndsAtTheFirstFailingLineWithEveryTickBeforeIt) {
    TempDir dir;
    const std::string path = dir.file("in.txt");
    const std::string good = ticker_input(2000);
    // Two bad lines: only the first may be reported, wherever the blocks fall.
    for (std::size_t at : {std::size_t{10}, good.size() / 3, good.size() - 40}) {
        std::size_t line_start = good.find('\n', at) + 1;
        std::string input = good;
        input.insert(line_start, "N0\tD0\t0930\t1,5x\t1\r\n");
        input += "N0\tD0\t2400\t1\t1\r\n";
        write_file(path, input);
        const Folded expected = line_by_line(path, 2, ',');
        ASSERT_EQ(expected.failure, "'1,5x' is not a valid floating point value");
        for (std::size_t block : block_sizes) {
            for (Threads threads : thread_counts) {
                EXPECT_EQ(in_blocks(path, 2, ',', block, threads, -1, {GetParam()}), expected)
                    << "bad line at " << line_start << ", block " << block << ", " << threads;
            }
        }
    }
}

// A line longer than a run keeps of it, amid short lines, read in turn and at offsets: the
// ticks and failure of cutting line by line where the fields read lie in the bytes kept or
// no mark comes after them; otherwise the ticks before it and the failure of its length.
TEST_P(CutAndFoldWith, ReadsPastALongLineAsFarAsItsFieldsAllow) {
    const std::string past(1'000'000, 'x');
    const std::string zeros(1'000'000, '0');
    const struct {
        std::uint8_t code;
        std::string line;
        bool fails_for_length;
    } cases[] = {
        {layout::quoted, "\"01/02/04 09:31:00\",\"16.25\"," + past, false},
        {layout::quoted, "\"01/02/04 09:31:00\",\"16.25" + past + "\",", true},  // a long price
        {layout::quoted, "\"01/02/04 09:31:00" + past, false},  // no comma: '' fails
        {layout::ticker, "N\tD\t2531\t" + past, false},         // the time fails first
        {layout::ticker, "N\tD\t0931\t" + past, false},         // no fourth tab: '' fails
        {layout::ticker, "N\tD\t0931\t1,5\t" + zeros, true},    // a volume of 0, too long
    };
    const Threads threads[] = {{0}, {2, 1}, {3, 2}};
    TempDir dir;
    const std::string path = dir.file("in.txt");
    const std::string before_path = dir.file("before.txt");
    for (const auto& c : cases) {
        const bool quoted = c.code == layout::quoted;
        const char separator = quoted ? '.' : ',';
        std::string before = quoted ? "\"Date\r\n" : "ticker\tx\r\n";
        std::string after;
        for (int i = 0; i < 3000; ++i) {
            const std::string minute = std::to_string(10 + i % 50);
            (i < 2000 ? before : after) +=
                quoted ? "\"01/02/04 09:" + minute + ":00\",\"1." + minute + "\",\"1\"\r\n"
                       : "N\tD\t09" + minute + "\t1," + minute + "\t" + minute + "\r\n";
        }
        write_file(path, before + c.line + "\r\n" + after);
        write_file(before_path, before);
        Folded expected = line_by_line(c.fails_for_length ? before_path : path, c.code, separator);
        if (c.fails_for_length) expected.failure = "I campi della riga superano i 131072 caratteri";
        for (std::size_t block : {std::size_t{4096}, std::size_t{1} << 17}) {
            for (Threads threading : threads) {
                EXPECT_EQ(in_blocks(path, c.code, separator, block, threading, -1, {GetParam()}),
                          expected)
                    << c.line.substr(0, 30) << ", block " << block << ", " << threading;
            }
        }
    }
}

TEST(CutAndFold, AFailingFoldEndsTheWorkWithItsFailure) {
    TempDir dir;
    const std::string path = dir.file("in.txt");
    write_file(path, ticker_input(2000) + "N0\tD0\t0930\tbad\t1\r\n");
    Folded expected = line_by_line(path, 2, ',');
    expected.ticks.resize(1234);
    expected.failure = "fold failed";
    for (Threads threads : thread_counts) {
        EXPECT_EQ(in_blocks(path, 2, ',', 500, threads, 1234), expected) << threads;
    }
}

TEST(CutAndFold, InputsWithoutDataLines) {
    TempDir dir;
    const std::string path = dir.file("in.txt");
    for (const char* input : {"ticker\tx", "ticker\tx\r\n", "ticker\tx\n1\n2\n",
                              "ticker\tx\r\n\x1a"
                              "A\tD\t0930\t1\t1"}) {
        write_file(path, input);
        for (Threads threads : thread_counts) {
            EXPECT_EQ(in_blocks(path, 2, ',', 3, threads), Folded{}) << threads;
        }
    }
}

// Lines that blocks read at their offsets must find the ends of on their own.
TEST_P(CutAndFoldWith, LineEndsWhereBlocksMeet) {
    const std::string good = ticker_input(600);
    const std::string long_name(5000, 'N');  // a data line over many blocks
    const std::size_t early = good.find('\n', 300) + 1;
    std::string lone_lf;  // LF line ends but for the CR LF of the first line and a few lone CRs
    for (std::size_t i = 0; i < good.size(); ++i) {
        if (good[i] != '\r' || i < 10 || i + 1 == good.size() || good[i + 1] != '\n') {
            lone_lf += good[i];
        }
    }
    const struct {
        const char* what;
        std::string input;
        bool lone_lf_ends_line;
    } cases[] = {
        {"long line", good + long_name + "\tD\t0930\t1\t1\r\n" + good.substr(10), false},
        {"Ctrl-Z", good.substr(0, early) + "\x1a" + good.substr(early) + "bad\r\n", false},
        {"lone LF", lone_lf, true},
    };
    TempDir dir;
    const std::string path = dir.file("in.txt");
    const std::string copy = dir.file("copy.txt");
    for (const auto& c : cases) {
        write_file(path, c.input);
        write_file(copy, c.lone_lf_ends_line ? with_cr_lf(c.input) : c.input);
        const Folded expected = line_by_line(copy, 2, ',');
        ASSERT_EQ(expected.failure, "") << c.what;
        ASSERT_GT(expected.ticks.size(), 10u) << c.what;
        for (std::size_t block : {1, 5, 64, 1000}) {
            for (Threads threads : {Threads{2}, Threads{8, 1}}) {
                const Reading reading{GetParam(), c.lone_lf_ends_line};
                EXPECT_EQ(in_blocks(path, 2, ',', block, threads, -1, reading), expected)
                    << c.what << ", block " << block << ", " << threads;
            }
        }
    }
}

// A whole run over many blocks, against the same run done line by line in the test.
std::string converted_line_by_line(const std::string& path, std::string& failure) {
    InputFile file = InputFile::open(NamedFile{path});
    LineReader reader(file);
    std::uint8_t code = 0;
    const std::string first_line(reader.read_line());
    const Layout& layout = recognise_layout(first_line, code);
    std::string output =
        (layout.copies_first_line() ? first_line : std::string(layout.header)) + "\r\n";
    BarBuilder bars(5);
    std::string line;
    auto write = [&](const StampedBar& stamped) {
        layout.format_bar_line(line, bars.name(), bars.date(), stamped.time, stamped.bar);
        output += line + "\r\n";
    };
    try {
        while (!reader.at_end()) {
            if (auto finished = bars.add(layout.cut(reader.read_line()))) {
                write(*finished);
            }
        }
        write(bars.last_bar());
    } catch (const Failure& caught) {
        failure = caught.what();
    }
    return output;
}

// Runs the conversion with these options; gives the failure's message, or "" on success.
std::string run_with(testing::ScriptedHost& host, const RunOptions& options) {
    std::uint8_t code = 0;
    RunBuffers buffers;
    try {
        run_conversion(host, code, buffers, options);
    } catch (const Failure& failure) {
        return failure.what();
    }
    return "";
}

// Inputs far past the blocks read in turn, where each cutter reads its blocks at their
// offsets in the file.
const std::string& large_input() {
    static const std::string text = ticker_input(160'000);  // about 4 MB
    return text;
}
const std::size_t read_in_turn = default_serial_blocks * default_block_size;
const unsigned several_cutters[] = {RunOptions::automatic, 2, max_cutters};

std::string cutters_text(unsigned cutters) {
    return cutters == RunOptions::automatic ? "automatic cutters"
                                            : std::to_string(cutters) + " cutters";
}

TEST(CutAndFold, RunsOverManyBlocksAsLineByLine) {
    TempDir dir;
    testing::ScriptedHost host;
    host.input = dir.file("in.txt");
    host.output = dir.file("out.tx2");
    const std::string good = ticker_input(40'000);  // about 1 MB, several blocks
    ASSERT_GT(large_input().size(), read_in_turn + 30 * offset_block_size);
    const std::string bad = "N0\tD0\t0930\t1\t\r\n";
    const std::string bad_price = "'' is not a valid floating point value";
    const struct {
        std::string input;
        std::string failure;
    } cases[] = {
        {good, ""},
        {good + bad + good, bad_price},
        {large_input(), ""},
        {large_input() + bad + good, bad_price},  // in a block read at its offset
    };
    for (const auto& c : cases) {
        write_file(host.input, c.input);
        std::string failure;
        const std::string expected = converted_line_by_line(host.input, failure);
        ASSERT_EQ(failure, c.failure);
        for (unsigned cutters : several_cutters) {
            for (GiveWay give_way : {GiveWay::when_held_off, GiveWay::after_one_block}) {
                RunOptions options;
                options.cutters = cutters;
                options.give_way = give_way;
                SCOPED_TRACE(std::to_string(c.input.size()) + " bytes, " + cutters_text(cutters) +
                             (give_way == GiveWay::after_one_block ? ", giving way" : ""));
                EXPECT_EQ(run_with(host, options), failure);
                EXPECT_TRUE(testing::read_file(host.output) == expected);
            }
        }
    }
}

// A standard input that is a regular file is read from where it stands, as a shell that
// read the file up to there hands it over: its lines are not at their offsets in the file.
TEST(CutAndFold, ReadsAStandardInputFromWhereItStands) {
    struct StandardInputHost : testing::ScriptedHost {
        NamedFile input_file() override { return NamedFile{"", true}; }
    } host;
    TempDir dir;
    const std::string rest = dir.file("rest.txt");
    write_file(rest, large_input());
    std::string failure;
    const std::string expected = converted_line_by_line(rest, failure);
    ASSERT_EQ(failure, "");
    const std::string before = ticker_input(3000);  // read by whoever handed the input over
    host.input = dir.file("in.txt");
    host.output = dir.file("out.tx2");
    write_file(host.input, before + large_input());
    for (unsigned cutters : several_cutters) {
        testing::StandardInputFrom standard_input(host.input,
                                                  static_cast<long long>(before.size()));
        RunOptions options;
        options.cutters = cutters;
        EXPECT_EQ(run_with(host, options), "") << cutters_text(cutters);
        EXPECT_TRUE(testing::read_file(host.output) == expected) << cutters_text(cutters);
    }
}

}  // namespace
}  // namespace vellaro
