/*
 * Runs whole conversions from an input file to an output file and checks the bars written, the
 * message of a failure, the layout code and the boxes shown. Each test writes its input, sets the
 * scripted host's answers and period, and calls run(), which gives an empty string when no failure
 * was reported. The host's lists of boxes grow over the runs of one test, so counts cover every
 * run since the start or the last clear. Later tests call run_conversion directly, to keep buffers
 * between runs, choose kernels and block sizes, or read the report. The process-wide decimal
 * separator is shared state: the fixture sets it to '#' and expects that back.
 */
#include "vellaro/conversion_run.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <initializer_list>
#include <string>

#include "conversion/cutting/kernel.h"
#include "tests/support/scripted_host.h"
#include "tests/support/test_files.h"
#include "vellaro/decimal_separator.h"
#include "vellaro/failure.h"

namespace vellaro {
namespace {

using testing::read_file;
using testing::ShownBox;
using testing::write_file;

// Ends every line with CR LF, the last one included, which is the form of both the inputs and the
// expected outputs; text without a final line end has to be written out by hand.
std::string crlf(std::initializer_list<std::string_view> lines) {
    std::string text;
    for (auto line : lines) {
        text.append(line);
        text += "\r\n";
    }
    return text;
}

const ShownBox completion{"Operazione completata. ", "Informazioni"};
const std::string ticker_header = "ticker\tdate----\ttime--\topen\thigh\tlow\tclose\tvol";

// Made for two awkward spots: no ticks between 09:31 and 09:50, and a date that changes while a
// bar is still open. Prices use the decimal comma of the tab-separated layouts.
const std::string gap_input = crlf({
    "ticker\tdate\ttime\tprice\tvol",
    "ABC\tD1\t0930\t10\t100",
    "ABC\tD1\t0931\t11\t200",
    "ABC\tD1\t0950\t12\t300",
    "ABC\tD1\t0951\t13\t400",
    "ABC\tD2\t0952\t14,25\t500",
});

class ConversionRun : public ::testing::Test {
  protected:
    void SetUp() override {
        host.input = dir.file("in.txt");
        host.output = dir.file("out.tx2");
        set_decimal_separator('#');
    }
    // Whatever happened, the run put the separator back.
    void TearDown() override { EXPECT_EQ(decimal_separator(), '#'); }

    void input(std::string_view bytes) { write_file(host.input, bytes); }
    std::string output() const { return read_file(host.output); }
    bool output_exists() const { return std::filesystem::exists(host.output); }
    std::string run() { return host.run(layout_code); }

    testing::TempDir dir;
    testing::ScriptedHost host;
    // No layout tested here sets 7, so finding it after a run shows that the run never got as far
    // as recognising a layout.
    std::uint8_t layout_code = 7;
};

TEST_F(ConversionRun, TickerLayoutWritesHeaderBarsAndLastBar) {
    input(gap_input);
    EXPECT_EQ(run(), "");
    // A gap does not move the bar times on: each closed bar is stamped one period after the one
    // before, so the 09:50 tick lands in the 09:40 bar. A bar takes the date of the line that
    // closes it, which is why the D1 tick of 09:51 is written under D2. The last bar has no
    // closing line and carries the time of its own last tick, 09:52.
    EXPECT_EQ(output(), crlf({
                            ticker_header,
                            "ABC\tD1\t093500\t10,0000\t11,0000\t10,0000\t11,0000\t300",
                            "ABC\tD1\t094000\t12,0000\t12,0000\t12,0000\t12,0000\t300",
                            "ABC\tD2\t094500\t13,0000\t13,0000\t13,0000\t13,0000\t400",
                            "ABC\tD2\t095200\t14,2500\t14,2500\t14,2500\t14,2500\t500",
                        }));
    EXPECT_EQ(layout_code, 2);
    EXPECT_TRUE(host.questions.empty());
    EXPECT_EQ(host.informations, std::vector<ShownBox>{completion});
}

// An existing output is written over in place: whatever its old length, it ends up holding
// exactly what the run wrote, on success and on each kind of failure.
TEST_F(ConversionRun, AnOverwrittenOutputHoldsOnlyWhatTheRunWrote) {
    const std::string bars[] = {
        "ABC\tD1\t093500\t10,0000\t11,0000\t10,0000\t11,0000\t300",
        "ABC\tD1\t094000\t12,0000\t12,0000\t12,0000\t12,0000\t300",
        "ABC\tD2\t094500\t13,0000\t13,0000\t13,0000\t13,0000\t400",
        "ABC\tD2\t095200\t14,2500\t14,2500\t14,2500\t14,2500\t500",
    };
    const std::string converted = crlf({ticker_header, bars[0], bars[1], bars[2], bars[3]});
    struct Case {
        std::string input;
        int period;
        std::string message;
        std::string output;
    };
    // The cases stop at different depths: none, before the header, after the header, and on the
    // last data line. In the last one three bars are out, because the 09:52 line closed the third;
    // the 09:52 tick itself is still in an open bar and is lost.
    const Case cases[] = {
        {gap_input, 5, "", converted},
        {"DESC\tx\r\n", 5, "Il file non ha un formato accettabile.", ""},
        {gap_input, 1440, "Invalid argument to time encode", crlf({ticker_header})},
        {gap_input + "ABC\tD2\t0953\tbad\t1\r\n", 5, "'bad' is not a valid floating point value",
         crlf({ticker_header, bars[0], bars[1], bars[2]})},
    };
    // Lengths are chosen around that of the full output: shorter, equal, one byte longer and far
    // longer. The longer ones would leave old bytes at the end if the file were not cut to what
    // was written.
    const std::string old_contents[] = {"x", std::string(converted.size(), 'x'),
                                        std::string(converted.size() + 1, 'x'),
                                        std::string(300'000, 'x')};
    for (const Case& c : cases) {
        for (const std::string& old : old_contents) {
            input(c.input);
            host.period = c.period;
            write_file(host.output, old);
            EXPECT_EQ(run(), c.message);
            // Compared inside EXPECT_TRUE so that a mismatch reports sizes instead of printing up
            // to 300,000 bytes.
            EXPECT_TRUE(output() == c.output)
                << "'" << c.message << "' over " << old.size() << " old bytes: " << output().size()
                << " bytes, expected " << c.output.size();
        }
    }
}

TEST_F(ConversionRun, DescLayoutWithoutLastBar) {
    // The 09:36 tick closes the 09:35 bar and opens another; with last_bar off, that open bar is
    // dropped, so its price of 2 appears nowhere.
    input(crlf({"desc\tx", "E\t20040102\t0930\t1,5\t10", "E\t20040102\t0936\t2\t20"}));
    host.last_bar = false;
    EXPECT_EQ(run(), "");
    EXPECT_EQ(output(), crlf({"desc\tdate----\ttime--\topen\thigh\tlow\tclose\tvol",
                              "E\t20040102\t093500\t1,5000\t1,5000\t1,5000\t1,5000\t10"}));
    EXPECT_EQ(layout_code, 3);
}

TEST_F(ConversionRun, QuotedLayoutCopiesItsHeaderAndWritesHighLowCloseOpen) {
    // The 09:35:00 tick falls exactly on the end of the first bar and belongs to the next one: the
    // first bar closes at 11, and 7.125 stands alone in the last bar. Both lines show 09:35:00,
    // the first as the bar's end and the second as the last tick's time.
    input(crlf({
        "\"Date\",\"Price\",\"Volume\"",
        "\"01022004 09:30:00\",\"10.5\",\"100\"",
        "\"01022004 09:32:00\",\"12.25\",\"100\"",
        "\"01022004 09:33:00\",\"9\",\"100\"",
        "\"01022004 09:34:00\",\"11\",\"100\"",
        "\"01022004 09:35:00\",\"7.125\",\"100\"",
    }));
    EXPECT_EQ(run(), "");
    EXPECT_EQ(output(), crlf({
                            "\"Date\",\"Price\",\"Volume\"",
                            "\"01022004 09:35:00\",\"12.2500\",\"9.0000\",\"11.0000\",\"10.5000\"",
                            "\"01022004 09:35:00\",\"7.1250\",\"7.1250\",\"7.1250\",\"7.1250\"",
                        }));
    EXPECT_EQ(layout_code, 1);
}

TEST_F(ConversionRun, HeaderOnlyInputWithAndWithoutTheLastBar) {
    input(crlf({"ticker\tx"}));
    host.last_bar = false;
    EXPECT_EQ(run(), "");
    EXPECT_EQ(output(), crlf({ticker_header}));

    host.last_bar = true;
    EXPECT_EQ(run(), "");
    // With no tick read, the last bar is still written from starting values: empty ticker and
    // date, 09:30, prices of -1 and volume 0.
    EXPECT_EQ(output(), crlf({ticker_header, "\t\t093000\t-1,0000\t-1,0000\t-1,0000\t-1,0000\t0"}));

    // An opening quote and Date are enough to be taken as the quoted layout, even without a line
    // end. The output line starts with a quote and a space because the date between them is empty.
    input("\"Date");
    EXPECT_EQ(run(), "");
    EXPECT_EQ(output(),
              crlf({"\"Date", "\" 09:30:00\",\"-1.0000\",\"-1.0000\",\"-1.0000\",\"-1.0000\""}));
    EXPECT_EQ(host.informations.size(), 3u);
}

TEST_F(ConversionRun, ExistingOutputIsKeptUnlessTheAnswerIsYes) {
    input(gap_input);
    write_file(host.output, "keep me");
    host.answer_yes = false;
    EXPECT_EQ(run(), "");
    EXPECT_EQ(output(), "keep me");
    // Declining ends the run before the input's layout is recognised, so the code keeps its old
    // value, and the empty message means that a refusal is not a failure.
    EXPECT_EQ(layout_code, 7);
    EXPECT_TRUE(host.informations.empty());
    ASSERT_EQ(host.questions.size(), 1u);
    EXPECT_EQ(host.questions[0],
              (ShownBox{"Il file " + host.output + " esiste già. Si desidera sovrascriverlo?",
                        "Confermare"}));

    host.answer_yes = true;
    EXPECT_EQ(run(), "");
    EXPECT_EQ(output().substr(0, ticker_header.size()), ticker_header);
    EXPECT_EQ(host.informations, std::vector<ShownBox>{completion});
}

TEST_F(ConversionRun, OutputNamingAFolderIsRefusedWithoutAQuestion) {
    input(gap_input);
    host.output = dir.file("folder");
    std::filesystem::create_directory(host.output);
    EXPECT_EQ(run(), "File access denied");
    EXPECT_TRUE(host.questions.empty());
}

TEST_F(ConversionRun, InputNamingAFolderFailsBeforeTheOutputIsCreated) {
    host.input = dir.file("folder");
    std::filesystem::create_directory(host.input);
    EXPECT_EQ(run(), "File access denied");
    EXPECT_FALSE(output_exists());
}

TEST_F(ConversionRun, MissingFilesAndFoldersAndEmptyNames) {
    struct Case {
        std::string input;
        std::string output;
        const char* message;
    };
    std::string good = dir.file("good.txt");
    write_file(good, gap_input);
    // A missing file in an existing folder and a missing folder give different messages. An empty
    // name does too, depending on its side: as input it is "File not found", as output "Invalid
    // filename".
    const Case cases[] = {
        {dir.file("missing.txt"), dir.file("a.tx2"), "File not found"},
        {dir.file("nofolder/in.txt"), dir.file("b.tx2"), "Invalid filename"},
        {"", dir.file("c.tx2"), "File not found"},
        {good, dir.file("nofolder/out.tx2"), "Invalid filename"},
        {good, "", "Invalid filename"},
    };
    for (const auto& c : cases) {
        host.input = c.input;
        host.output = c.output;
        EXPECT_EQ(run(), c.message) << c.input << " -> " << c.output;
        // An empty name has no file to look for, so only the message is checked there.
        if (!c.output.empty()) {
            EXPECT_FALSE(output_exists()) << c.output;
        }
    }
    EXPECT_EQ(read_file(good), gap_input);
    EXPECT_TRUE(host.informations.empty());
}

TEST_F(ConversionRun, UnrecognisedInputsLeaveAnEmptyOutput) {
    struct Case {
        std::string bytes;
        const char* message;
        std::uint8_t code_after;
    };
    // Recognition is exact: a space in place of the tab, or DESC in capitals, is refused. The
    // MetaStock header is recognised and then refused, so it alone changes the code, to 0.
    const Case cases[] = {
        {"", "Il file non ha un formato accettabile.", 7},
        {"ticker x\r\n", "Il file non ha un formato accettabile.", 7},
        {"DESC\tx\r\n", "Il file non ha un formato accettabile.", 7},
        {"<ticker>,<date>,<time>\r\n", "Il formato MetaStock ASCII non è supportato.", 0},
    };
    for (const auto& c : cases) {
        input(c.bytes);
        // Put back before each case, since the previous run emptied it; the old content must go
        // even though the run fails.
        write_file(host.output, "old content");
        layout_code = 7;
        EXPECT_EQ(run(), c.message);
        EXPECT_EQ(output(), "");
        EXPECT_EQ(layout_code, c.code_after);
    }
    EXPECT_TRUE(host.informations.empty());
}

// One tick a minute from 09:30, with a bad price on the given data line.
std::string minute_ticks(int lines, int bad_line) {
    std::string text = crlf({"ticker\tx"});
    for (int i = 1; i <= lines; ++i) {
        int minute = 9 * 60 + 30 + i - 1;
        char line[64];
        // The bad price has a decimal point, which the comma layouts do not parse.
        std::snprintf(line, sizeof line, "T\tD\t%02d%02d\t%s\t1\r\n", minute / 60, minute % 60,
                      i == bad_line ? "1.5" : "1,5");
        text += line;
    }
    return text;
}

TEST_F(ConversionRun, FailureOnADataLineKeepsEveryBarBeforeIt) {
    input(minute_ticks(99, 0));
    host.last_bar = false;
    ASSERT_EQ(run(), "");
    const std::string bars_before = output();

    // The bar open at the failure is not written even when the last bar is asked for, so both
    // settings must match the output of the 99 good lines.
    for (bool last_bar : {false, true}) {
        input(minute_ticks(150, 100));
        host.last_bar = last_bar;
        host.informations.clear();
        EXPECT_EQ(run(), "'1.5' is not a valid floating point value");
        EXPECT_EQ(output(), bars_before);
        EXPECT_TRUE(host.informations.empty());
    }
    std::size_t lines = 0;
    for (char c : bars_before) lines += c == '\n';
    EXPECT_EQ(lines, 1u + 19u);
}

TEST_F(ConversionRun, PeriodOfADayFailsAfterTheHeader) {
    input(gap_input);
    // 1440 minutes is 24:00, which is no time of day, while 1439 is 23:59 and is accepted. The
    // header is already out when the period is first encoded.
    host.period = 1440;
    EXPECT_EQ(run(), "Invalid argument to time encode");
    EXPECT_EQ(output(), crlf({ticker_header}));
    host.period = 1439;
    EXPECT_EQ(run(), "");
}

// Runs one after another in the same buffers, as vellaro-convert makes them, give what
// each gives in fresh ones: nothing of an earlier input, large or failed, shows in a later.
TEST_F(ConversionRun, RunsInKeptBuffersAsInFreshOnes) {
    std::string many_blocks = minute_ticks(20'000, 0);  // about 400 KB, several blocks
    std::string long_line = crlf({"ticker\tx", "T\tD\t0930\t1\t" + std::string(300'000, '1')});
    // The order matters: small inputs follow large ones, good ones follow an empty and a failing
    // one, and the layout changes to quoted and back, so leftovers of each kind have a later run
    // to show up in.
    const std::string inputs[] = {
        many_blocks,
        gap_input,
        "",
        minute_ticks(150, 100),
        long_line,
        "ticker\tx",
        crlf({"\"Date\",\"Price\"", "\"D1234567 10:05:00\",\"7.25\",\"100\""}),
        many_blocks,
        gap_input,
    };
    std::vector<std::pair<std::string, std::string>> fresh;
    for (const std::string& bytes : inputs) {
        input(bytes);
        std::string message = run();
        fresh.emplace_back(message, output());
    }
    RunBuffers buffers;
    for (std::size_t i = 0; i < std::size(inputs); ++i) {
        input(inputs[i]);
        std::string message;
        // The failure must be caught here because run_conversion is called directly; run() hands
        // back its message as a string.
        try {
            run_conversion(host, layout_code, buffers);
        } catch (const Failure& failure) {
            message = failure.what();
        }
        EXPECT_EQ(message, fresh[i].first) << "input " << i;
        EXPECT_TRUE(output() == fresh[i].second) << "input " << i;
    }
    // Makes sure that the inputs meant to fail did so; otherwise the comparison above would pass
    // without testing what a failed run leaves behind.
    EXPECT_EQ(fresh[2].first, "Il file non ha un formato accettabile.");
    EXPECT_EQ(fresh[3].first, "'1.5' is not a valid floating point value");
}

// Three days of 1,000 ticks from 06:00, a minute apart: lines 2 to 1001, 1002 to 2001 and
// 2002 to 3001; with `bad_line`, that line's price does not parse.
std::string three_days(int bad_line = 0) {
    std::string text = "ticker\tx\r\n";
    // Here bad_line is a line of the file, header included, unlike in minute_ticks. 1,000 minutes
    // from 06:00 end at 22:39, so the times stay within the day and go back only where the date
    // changes.
    int line = 2;
    for (const char* date : {"D1", "D2", "D3"}) {
        for (int minute = 0; minute < 1000; ++minute, ++line) {
            char tick[64];
            std::snprintf(tick, sizeof tick, "A\t%s\t%02d%02d\t%s\t1\r\n", date, 6 + minute / 60,
                          minute % 60, line == bad_line ? "1.5" : "1");
            text += tick;
        }
    }
    return text;
}

// What the run saw, and the line of a failure, are the same whatever the kernel, the blocks
// and the threads that cut them.
TEST_F(ConversionRun, ReportsWhatItSawWhateverTheBlocksAndKernels) {
    for (const CuttingKernel* kernel : supported_kernels()) {
        // A tick line is 15 bytes, so a block of 64 holds about four, and the 45,010 bytes of
        // input spread over hundreds of blocks; 4096 gives about a dozen.
        for (std::size_t block : {64u, 4096u, 0u}) {
            SCOPED_TRACE(std::string(kernel->name) + ", block " + std::to_string(block));
            RunOptions options;
            options.kernel = kernel;
            options.block_size = block;
            options.serial_blocks = 1;
            options.cutters = 3;
            RunBuffers buffers;
            RunReport report;
            input(three_days());
            run_conversion(host, layout_code, buffers, options, &report);
            EXPECT_EQ(report.lines_read, 3001u);
            EXPECT_EQ(report.date_changes, 2u);
            EXPECT_EQ(report.times_backwards, 2u);
            EXPECT_EQ(report.first_line_backwards, 1002u);
            // Must stop the test rather than go on, since the next lines dereference both ticks.
            ASSERT_TRUE(report.first_tick && report.last_tick);
            EXPECT_EQ(report.first_tick->date + clock_text(*report.first_tick), "D106:00");
            EXPECT_EQ(report.last_tick->date + clock_text(*report.last_tick), "D322:39");
            EXPECT_FALSE(report.lone_lf_in_first_line || report.empty_bar_written);

            input(three_days(2500));
            try {
                run_conversion(host, layout_code, buffers, options, &report);
                ADD_FAILURE() << "the bad line passed";
            } catch (const Failure& failure) {
                EXPECT_EQ(failure.line(), 2500u);
                EXPECT_EQ(failure.message(), "'1.5' is not a valid floating point value");
            }
        }
    }
}

// While a run lasts the process-wide separator is its layout's, unless the run is one of
// several side by side; either way the output is the same.
TEST_F(ConversionRun, SeparatorInForceDuringTheRun) {
    struct SeparatorAtCompletion : testing::ScriptedHost {
        char seen = 0;
        void inform(std::string_view text, std::string_view caption) override {
            // The completion box is shown while the run is still going, so this reads the
            // separator before it is put back.
            seen = decimal_separator();
            ScriptedHost::inform(text, caption);
        }
    };
    struct Case {
        std::string bytes;
        SeparatorUse use;
        char expected;
    };
    const std::string quoted =
        crlf({"\"Date\",\"Price\"", "\"D1234567 10:05:00\",\"7.25\",\"100\""});
    // Cases 2 and 3 repeat the inputs of 0 and 1 with the other separator use, and the loop
    // compares each with the output two places earlier, so keep the order when adding cases.
    const Case cases[] = {
        {gap_input, SeparatorUse::process_wide, ','},
        {quoted, SeparatorUse::process_wide, '.'},
        {gap_input, SeparatorUse::this_run_only, '#'},
        {quoted, SeparatorUse::this_run_only, '#'},
    };
    std::string outputs[2];
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SeparatorAtCompletion seeing;
        seeing.input = host.input;
        seeing.output = host.output;
        input(cases[i].bytes);
        RunBuffers buffers;
        RunOptions options;
        options.separator_use = cases[i].use;
        run_conversion(seeing, layout_code, buffers, options);
        EXPECT_EQ(seeing.seen, cases[i].expected) << "case " << i;
        EXPECT_EQ(decimal_separator(), '#');
        if (i < 2)
            outputs[i] = output();
        else
            EXPECT_EQ(output(), outputs[i - 2]) << "case " << i;
    }
}

TEST_F(ConversionRun, LineEndsAndEndOfInputMarks) {
    // Stops after the last tab so that each case can add the volume it expects.
    const std::string tick_as_last_bar = "ABC\tD1\t093000\t10,0000\t10,0000\t10,0000\t10,0000\t";
    struct Case {
        std::string bytes;
        const char* message;
        std::string output;
    };
    // In the third case the mark cuts the volume 100 down to 1, and that shortened line still
    // counts. The literals are split after \x1a because a hex escape would otherwise swallow the
    // zeros that follow. In the final case the 09:30 tick was read, but its bar was still open at
    // the blank line, so only the header remains.
    const Case cases[] = {
        // LF alone is part of the line: a single header line, so the last bar is empty
        {"ticker\tx\nABC\tD1\t0930\t10\t100\n", "",
         crlf({ticker_header, "\t\t093000\t-1,0000\t-1,0000\t-1,0000\t-1,0000\t0"})},
        // Ctrl-Z ends the input, even in the middle of a line
        {"ticker\tx\r\nABC\tD1\t0930\t10\t100\r\n\x1a"
         "garbage\r\n",
         "", crlf({ticker_header, tick_as_last_bar + "100"})},
        {"ticker\tx\r\nABC\tD1\t0930\t10\t1\x1a"
         "00\r\n",
         "", crlf({ticker_header, tick_as_last_bar + "1"})},
        // a blank line, or two line ends at the end, is a data line with no price
        {"ticker\tx\r\n\r\nABC\tD1\t0930\t10\t100\r\n", "'' is not a valid floating point value",
         crlf({ticker_header})},
        {"ticker\tx\r\nABC\tD1\t0930\t10\t100\r\n\r\n", "'' is not a valid floating point value",
         crlf({ticker_header})},
    };
    for (const auto& c : cases) {
        input(c.bytes);
        EXPECT_EQ(run(), c.message) << c.bytes;
        EXPECT_EQ(output(), c.output) << c.bytes;
    }
}

}  // namespace
}  // namespace vellaro
