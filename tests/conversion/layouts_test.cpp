/*
 * Follows a layout through a conversion: the first line selects it, its cut turns lines into
 * ticks, and its format_bar_line writes bars back out. Refusals are compared by their message
 * text, which also pins the order in which fields are checked when a line has two bad ones. Time
 * texts are cut both alone and in blocks by the supported kernels, which must agree to the exact
 * double.
 */
#include "conversion/layouts.h"

#include <gtest/gtest.h>

#include <string>

#include "conversion/cutting/kernel.h"
#include "vellaro/failure.h"

namespace vellaro {
namespace {

// Turns a thrown Failure into its text so that a refusal can be compared like a value. The closing
// "(no failure)" makes an action that wrongly succeeds show up as a mismatch; an exception of
// another type passes through to the test.
std::string failure_of(auto action) {
    try {
        action();
    } catch (const Failure& failure) {
        return failure.what();
    }
    return "(no failure)";
}

TEST(RecogniseLayout, TestsThePrefixesInOrder) {
    // The header is what the output should start with: the input's own first line where the layout
    // copies it, else the layout's fixed header.
    struct Case {
        std::string line;
        std::uint8_t code;
        std::string header;
    };
    const Case cases[] = {
        {"\"Date\",\"Price\",\"Whatever\"", 1, "\"Date\",\"Price\",\"Whatever\""},
        {"\"Date", 1, "\"Date"},
        {"ticker\tanything", 2, "ticker\tdate----\ttime--\topen\thigh\tlow\tclose\tvol"},
        {"ticker\t", 2, "ticker\tdate----\ttime--\topen\thigh\tlow\tclose\tvol"},
        {"desc\tx", 3, "desc\tdate----\ttime--\topen\thigh\tlow\tclose\tvol"},
    };
    for (const auto& c : cases) {
        // No case expects 9, so a code left unwritten shows up.
        std::uint8_t code = 9;
        const Layout& layout = recognise_layout(c.line, code);
        EXPECT_EQ(layout.copies_first_line() ? c.line : std::string(layout.header), c.header)
            << c.line;
        EXPECT_EQ(code, c.code) << c.line;
    }
}

TEST(RecogniseLayout, RefusesMetaStockAndUnknownHeaders) {
    // Starting from 2 proves that the MetaStock refusal sets the code to 0 before it throws, while
    // the unknown headers below must leave it as it was.
    std::uint8_t code = 2;
    EXPECT_EQ(failure_of([&] { recognise_layout("<ticker>,<date>", code); }),
              "Il formato MetaStock ASCII non è supportato.");
    EXPECT_EQ(code, 0);
    // Near misses of the accepted prefixes: no tab after the word, another letter case, a leading
    // space, or one character short as in "\"Dat". A bare "<ticker>" gets the general message, not
    // the MetaStock one.
    for (const char* line : {"", "ticker date", "ticker", "DESC\tx", "\"date", "\"Dat", "<ticker>",
                             " ticker\t", "Ticker\t"}) {
        code = 2;
        EXPECT_EQ(failure_of([&] { recognise_layout(line, code); }),
                  "Il file non ha un formato accettabile.")
            << line;
        EXPECT_EQ(code, 2) << "code changed by '" << line << "'";
    }
}

TEST(CutLine, TabbedLayoutReadsFiveFields) {
    Tick tick = ticker_layout.cut("ABC\tD1\t0931\t12,5\t300");
    EXPECT_EQ(tick.name, "ABC");
    EXPECT_EQ(tick.date, "D1");
    EXPECT_EQ(decode_time(tick.time).hour, 9);
    EXPECT_EQ(decode_time(tick.time).minute, 31);
    EXPECT_EQ(tick.time, encode_time(9, 31));
    EXPECT_EQ(tick.price, 12.5);
    EXPECT_EQ(tick.volume, 300);

    // HHMM: characters 3 and 4 of "09:31" are ":3", not an integer; anything after is ignored.
    Tick colon = desc_layout.cut("X\tD\t09:31\t1\t2");
    EXPECT_EQ(decode_time(colon.time).hour, 9);
    EXPECT_EQ(decode_time(colon.time).minute, 0);
    EXPECT_EQ(decode_time(ticker_layout.cut("X\tD\t093159\t1\t2").time).minute, 31);
}

// Hour and minute are characters 1-2 and 3-4 of the time text, each parsed on its own, the
// same whether a line is cut alone or in a block by any kernel.
TEST(CutLine, TabbedTimeTexts) {
    struct Case {
        const char* time;
        int hour;
        int minute;
    };
    // A pair that is no integer counts as 0 instead of failing, while a leading space or plus sign
    // is accepted: "0x31" gives 0 and 31, " 931" gives 9 and 31. A short text leaves a short or
    // empty pair, so "093" gives 9 and 3.
    const Case cases[] = {
        {"0931", 9, 31}, {"2359", 23, 59}, {"0000", 0, 0}, {"093159", 9, 31}, {" 931", 9, 31},
        {"+931", 9, 31}, {"0x31", 0, 31},  {"09/1", 9, 0}, {"1:05", 0, 5},    {"093", 9, 3},
        {"09", 9, 0},    {"", 0, 0},       {"09 1", 9, 1}, {"0a31", 0, 31},
    };
    for (const Case& c : cases) {
        const std::string line = std::string("X\tD\t") + c.time + "\t1\t2";
        Tick alone = ticker_layout.cut(line);
        EXPECT_EQ(decode_time(alone.time).hour, c.hour) << c.time;
        EXPECT_EQ(decode_time(alone.time).minute, c.minute) << c.time;
        // Enough lines that every kernel takes its own way through most of them, after a
        // line of another minute.
        std::string block = "X\tD\t1234\t1\t2\r\n";
        for (int i = 0; i < 8; ++i) block += line + "\r\n";
        for (const CuttingKernel* kernel : supported_kernels()) {
            TickList in_block;
            kernel->cut_lines(ticker_layout, block, in_block);
            ASSERT_EQ(in_block.size(), 9u) << c.time;
            for (std::size_t i = 1; i < in_block.size(); ++i) {
                EXPECT_EQ(decode_time(in_block[i].time).hour, c.hour)
                    << c.time << ", " << kernel->name;
                EXPECT_EQ(decode_time(in_block[i].time).minute, c.minute)
                    << c.time << ", " << kernel->name;
                EXPECT_EQ(in_block[i].time, encode_time(c.hour, c.minute)) << c.time;
            }
        }
    }
}

TEST(CutLine, TabbedLayoutFailuresNameTheField) {
    struct Case {
        const char* line;
        const char* message;
    };
    // Tabbed prices take a decimal comma, so "12.5" is refused. "931" splits into hour 93 and
    // minute 1, and is refused for the hour. An empty line gets past the time, which reads as
    // 00:00, and fails at the price.
    const Case cases[] = {
        {"ABC\tD1\t0931\t12.5\t300", "'12.5' is not a valid floating point value"},
        {"ABC\tD1\t931\t12,5\t300", "Invalid argument to time encode"},
        {"ABC\tD1\t-1\t12,5\t300", "Invalid argument to time encode"},
        {"ABC\tD1\t0960\t12,5\t300", "Invalid argument to time encode"},
        // the time is built before the price is parsed
        {"ABC\tD1\t2500\tbad\t300", "Invalid argument to time encode"},
        {"ABC\tD1\t0931\t12,5", "'' is not a valid floating point value"},
        {"ABC\tD1\t0931\t12,5\t300\textra", "'300\\textra' is not a valid floating point value"},
        {"ABC\tD1\t0931\t12,5\t", "'' is not a valid floating point value"},
        {"", "'' is not a valid floating point value"},
        {"ABC", "'' is not a valid floating point value"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(failure_of([&] { ticker_layout.cut(c.line); }), c.message) << c.line;
    }
}

TEST(CutLine, QuotedLayoutReadsDateTimeAndPrice) {
    Tick tick = quoted_layout.cut("\"D1234567 10:05:00\",\"7.25\",\"100\"");
    EXPECT_EQ(tick.date, "D1234567");
    EXPECT_EQ(decode_time(tick.time).hour, 10);
    EXPECT_EQ(decode_time(tick.time).minute, 5);
    EXPECT_EQ(tick.price, 7.25);
    // The third field, "100", is not read: this layout has no volume or name to give.
    EXPECT_EQ(tick.volume, 0);
    EXPECT_EQ(tick.name, "");

    // A first field shorter than its pattern is taken as far as it goes.
    Tick short_stamp = quoted_layout.cut("\"X\",\"1\",");
    // The date is taken by position after the opening quote, so the closing quote comes with it.
    // Nothing is left for hour and minute, which read as 0.
    EXPECT_EQ(short_stamp.date, "X\"");
    EXPECT_EQ(short_stamp.time, 0.0);
}

TEST(CutLine, QuotedLayoutFailures) {
    struct Case {
        const char* line;
        const char* message;
    };
    // The price needs a comma after it: in the first case "7.25" ends the line and the price reads
    // as empty.
    const Case cases[] = {
        {"\"D1234567 10:05:00\",\"7.25\"", "'' is not a valid floating point value"},
        {"\"D1234567 10:05:00\",\"7;25\",\"1\"", "'7;25' is not a valid floating point value"},
        // the price is parsed before the time is built
        {"\"D1234567 25:05:00\",\"bad\",\"1\"", "'bad' is not a valid floating point value"},
        {"\"D1234567 25:05:00\",\"1\",\"1\"", "Invalid argument to time encode"},
        {"\"D1234567 10:75:00\",\"1\",\"1\"", "Invalid argument to time encode"},
        {"", "'' is not a valid floating point value"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(failure_of([&] { quoted_layout.cut(c.line); }), c.message) << c.line;
    }
}

TEST(FormatBarLine, WritesEachLayoutsFields) {
    Bar bar{10, 11, 10, 11, 300};
    ClockTime time{9, 35, 0, 0};
    // The old text must be gone afterwards: format_bar_line replaces the line, it does not append
    // to it.
    std::string line = "stale";
    ticker_layout.format_bar_line(line, "ABC", "D1", time, bar);
    EXPECT_EQ(line, "ABC\tD1\t093500\t10,0000\t11,0000\t10,0000\t11,0000\t300");
    quoted_layout.format_bar_line(line, "ignored", "D1234567", time, bar);
    EXPECT_EQ(line, "\"D1234567 09:35:00\",\"11.0000\",\"10.0000\",\"11.0000\",\"10.0000\"");

    // Four prices and three clock parts that all differ put each in its own column.
    Bar distinct{2, 4, 1, 3, 5};
    ClockTime afternoon{14, 7, 9, 0};
    desc_layout.format_bar_line(line, "N", "D", afternoon, distinct);
    EXPECT_EQ(line, "N\tD\t140709\t2,0000\t4,0000\t1,0000\t3,0000\t5");
    // Quoted lines put the opening price last, so 2, 4, 1, 3 comes out as 4, 1, 3, 2, and they
    // leave out the name and the volume.
    quoted_layout.format_bar_line(line, "N", "D", afternoon, distinct);
    EXPECT_EQ(line, "\"D 14:07:09\",\"4.0000\",\"1.0000\",\"3.0000\",\"2.0000\"");

    // A bar that took no tick holds -1 in its prices and 0 as volume, and these are written like
    // other values. Empty names keep their tabs, so the columns stay in place.
    Bar sentinel;
    desc_layout.format_bar_line(line, "", "", ClockTime{9, 30, 0, 0}, sentinel);
    EXPECT_EQ(line, "\t\t093000\t-1,0000\t-1,0000\t-1,0000\t-1,0000\t0");
}

}  // namespace
}  // namespace vellaro
