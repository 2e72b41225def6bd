#include "conversion/bar_builder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vellaro/failure.h"

namespace vellaro {
namespace {

Tick tick_at(unsigned hour, unsigned minute, double price, double volume = 1) {
    Tick tick;
    tick.name = "ABC";
    tick.date = "D1";
    tick.time = encode_time(hour, minute);
    tick.price = price;
    tick.volume = volume;
    return tick;
}

std::string stamp(const StampedBar& bar) {
    char text[32];
    std::snprintf(text, sizeof text, "%02u:%02u:%02u", bar.time.hour, bar.time.minute,
                  bar.time.second);
    return text;
}

// Feeds one tick a minute from the given start and gives the number of ticks in each
// finished bar.
std::vector<int> ticks_per_bar(unsigned start_minute, int period, int minutes) {
    BarBuilder bars(period);
    std::vector<int> counts;
    int in_bar = 0;
    for (int i = 0; i < minutes; ++i) {
        unsigned minute = start_minute + static_cast<unsigned>(i);
        if (bars.add(tick_at(minute / 60, minute % 60, 1))) {
            counts.push_back(in_bar);
            in_bar = 0;
        }
        ++in_bar;
    }
    return counts;
}

TEST(BarBuilder, GapExampleLagsBarEndsBehindTheTicks) {
    BarBuilder bars(5);
    EXPECT_FALSE(bars.add(tick_at(9, 30, 10, 100)));
    EXPECT_FALSE(bars.add(tick_at(9, 31, 11, 200)));

    auto first = bars.add(tick_at(9, 50, 12, 300));
    ASSERT_TRUE(first);
    EXPECT_EQ(stamp(*first), "09:35:00");
    EXPECT_EQ(first->bar.open, 10);
    EXPECT_EQ(first->bar.high, 11);
    EXPECT_EQ(first->bar.low, 10);
    EXPECT_EQ(first->bar.close, 11);
    EXPECT_EQ(first->bar.volume, 300);

    const char* stamps[] = {"09:40:00", "09:45:00"};
    double prices[] = {12, 13};
    for (int i = 0; i < 2; ++i) {
        auto bar = bars.add(tick_at(9, 51 + i, 13 + i, 1));
        ASSERT_TRUE(bar);
        EXPECT_EQ(stamp(*bar), stamps[i]);
        EXPECT_EQ(bar->bar.open, prices[i]);
        EXPECT_EQ(bar->bar.high, prices[i]);
        EXPECT_EQ(bar->bar.low, prices[i]);
        EXPECT_EQ(bar->bar.close, prices[i]);
    }
    StampedBar last = bars.last_bar();
    EXPECT_EQ(stamp(last), "09:52:00");
    EXPECT_EQ(last.bar.open, 14);
    EXPECT_EQ(last.bar.close, 14);
}

TEST(BarBuilder, BarBoundariesFollowTheDoubleSums) {
    // From 09:30 each bar end lies a hair below its minute: every bar holds five ticks.
    EXPECT_EQ(ticks_per_bar(9 * 60 + 30, 5, 31), (std::vector<int>{5, 5, 5, 5, 5, 5}));
    // From 09:00 the first two bar ends lie on or above 09:05 and 09:10.
    EXPECT_EQ(ticks_per_bar(9 * 60, 5, 31), (std::vector<int>{6, 5, 4, 5, 5, 5}));

    BarBuilder from_half_past(5);
    from_half_past.add(tick_at(9, 30, 1));
    EXPECT_TRUE(from_half_past.add(tick_at(9, 35, 1)));
    BarBuilder from_nine(5);
    from_nine.add(tick_at(9, 0, 1));
    EXPECT_FALSE(from_nine.add(tick_at(9, 5, 1)));
}

TEST(BarBuilder, KeepsHighAndLowOnEqualPricesAndTakesLateTicks) {
    BarBuilder bars(5);
    bars.add(tick_at(9, 30, 10));
    bars.add(tick_at(9, 31, 12));
    bars.add(tick_at(9, 32, 8));
    bars.add(tick_at(9, 33, 12));
    bars.add(tick_at(9, 20, 8));  // out of order: joins the bar in progress
    StampedBar last = bars.last_bar();
    EXPECT_EQ(last.bar.high, 12);
    EXPECT_EQ(last.bar.low, 8);
    EXPECT_EQ(last.bar.close, 8);
    EXPECT_EQ(last.bar.volume, 5);
    EXPECT_EQ(stamp(last), "09:20:00");
}

TEST(BarBuilder, PriceOfMinusOneMeansNoBarInProgress) {
    BarBuilder bars(5);
    bars.add(tick_at(9, 30, -1));
    EXPECT_FALSE(bars.add(tick_at(9, 50, 7)));  // starts afresh instead of closing a bar
    EXPECT_EQ(bars.last_bar().bar.open, 7);
}

TEST(BarBuilder, EveryTickJoinsOnceTheBarEndReachesMidnight) {
    BarBuilder bars(60);
    bars.add(tick_at(23, 30, 1));
    EXPECT_FALSE(bars.add(tick_at(23, 59, 2)));
    EXPECT_FALSE(bars.add(tick_at(0, 10, 3)));  // a later day's morning: not after 24:30
    auto bar = bars.add(tick_at(23, 59, 4));
    EXPECT_FALSE(bar);
    EXPECT_EQ(bars.last_bar().bar.volume, 4);
}

TEST(BarBuilder, CarriesTheMostRecentTicksNameAndDate) {
    BarBuilder bars(5);
    Tick first = tick_at(9, 30, 1);
    bars.add(first);
    Tick second = tick_at(9, 40, 2);
    second.name = "XYZ";
    second.date = "D2";
    ASSERT_TRUE(bars.add(second));
    EXPECT_EQ(bars.name(), "XYZ");
    EXPECT_EQ(bars.date(), "D2");
}

TEST(BarBuilder, LastBarBeforeAnyTickHoldsTheSentinel) {
    BarBuilder bars(5);
    StampedBar last = bars.last_bar();
    EXPECT_EQ(last.bar.open, -1);
    EXPECT_EQ(last.bar.high, -1);
    EXPECT_EQ(last.bar.low, -1);
    EXPECT_EQ(last.bar.close, -1);
    EXPECT_EQ(last.bar.volume, 0);
    EXPECT_EQ(stamp(last), "09:30:00");
    EXPECT_EQ(bars.name(), "");
}

TEST(BarBuilder, PeriodMustStayBelowADay) {
    EXPECT_NO_THROW(BarBuilder(1439));
    EXPECT_NO_THROW(BarBuilder(1));
    for (int period : {1440, 2000, -1}) {
        try {
            BarBuilder bars(period);
            ADD_FAILURE() << period;
        } catch (const Failure& failure) {
            EXPECT_STREQ(failure.what(), "Invalid argument to time encode");
        }
    }
}

// A bar written out: its stamp, then open, high, low, close and volume.
struct Written {
    std::string stamp;
    std::vector<double> values;
    bool operator==(const Written&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Written& bar) {
    out << bar.stamp;
    for (double value : bar.values) out << ' ' << value;
    return out;
}

Written written_of(const StampedBar& stamped) {
    const Bar& b = stamped.bar;
    return {stamp(stamped), {b.open, b.high, b.low, b.close, b.volume}};
}

// The bars add_all writes, the ticks handed over all at once and one at a time, then the
// last bar.
std::vector<std::vector<Written>> folded_by_add_all(const std::vector<Tick>& ticks) {
    std::vector<std::vector<Written>> results;
    for (std::size_t chunk : {ticks.size(), std::size_t{1}}) {
        BarBuilder bars(5);
        std::vector<Written> out;
        for (std::size_t at = 0; at < ticks.size(); at += chunk) {
            bars.add_all(std::span(ticks).subspan(at, chunk),
                         [&](const StampedBar& bar) { out.push_back(written_of(bar)); });
        }
        out.push_back(written_of(bars.last_bar()));
        results.push_back(out);
    }
    return results;
}

// A first tick at midnight starts the first bar like any other, and a bar opened at -1 is
// no bar: the next tick starts a new one without writing it.
TEST(BarBuilderAddAll, MidnightAndAPriceOfMinusOne) {
    struct Case {
        const char* what;
        std::vector<Tick> ticks;
        std::vector<Written> expected;  // the last bar last
    };
    const Case cases[] = {
        {"from midnight",
         {tick_at(0, 0, 5, 1), tick_at(0, 2, 7, 2), tick_at(0, 7, 6, 4)},
         {{"00:05:00", {5, 7, 5, 7, 3}}, {"00:07:00", {6, 6, 6, 6, 4}}}},
        {"opened at -1",
         {tick_at(9, 30, -1, 1), tick_at(9, 31, 5, 2), tick_at(9, 40, 6, 4)},
         {{"09:36:00", {5, 5, 5, 5, 2}}, {"09:40:00", {6, 6, 6, 6, 4}}}},
        {"-1 inside a bar",
         {tick_at(9, 30, 10, 1), tick_at(9, 31, -1, 2), tick_at(9, 40, 12, 4)},
         {{"09:35:00", {10, 10, -1, -1, 3}}, {"09:40:00", {12, 12, 12, 12, 4}}}},
    };
    for (const Case& c : cases) {
        for (const std::vector<Written>& got : folded_by_add_all(c.ticks)) {
            EXPECT_EQ(got, c.expected) << c.what;
        }
    }
}

}  // namespace
}  // namespace vellaro
