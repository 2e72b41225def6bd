// What a block's ticks tell of their order: date changes and times going backwards, counted
// tick by tick, whatever the dates' length and wherever they lie in the text.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "conversion/tick_watch.h"

namespace vellaro {
namespace {

struct Dated {
    std::string date;
    int minute;
};

// The order's counts, without the odd lines, which these ticks have no text for.
struct Counts {
    std::uint64_t date_changes;
    std::uint64_t times_backwards;
    std::size_t first_backwards;
};

struct Case {
    const char* what;
    std::vector<Dated> ticks;
    Counts expected;
};

// The dates lie one after the other in one text, the last at its very end, as a block's
// last line's date may be.
TickOrder order_in_text(const std::vector<Dated>& dated) {
    std::string text;
    std::vector<std::size_t> starts;
    for (const Dated& d : dated) {
        starts.push_back(text.size());
        text += d.date;
    }
    std::vector<Tick> ticks;
    for (std::size_t i = 0; i < dated.size(); ++i) {
        Tick tick;
        tick.date = std::string_view(text).substr(starts[i], dated[i].date.size());
        tick.time = encode_time(static_cast<unsigned>(dated[i].minute / 60),
                                static_cast<unsigned>(dated[i].minute % 60));
        ticks.push_back(tick);
    }
    return order_of(ticks, text.data() + text.size());
}

TEST(TickOrder, CountsDateChangesAndTimesGoingBackwards) {
    const std::string long_date = "2024-03-15 (Friday)";  // over 16 characters
    const Case cases[] = {
        {"one date, times in order",
         {{"20240315", 540}, {"20240315", 540}, {"20240315", 541}},
         {0, 0, 0}},
        {"a time going back", {{"20240315", 541}, {"20240315", 542}, {"20240315", 540}}, {0, 1, 2}},
        {"two going back, the first told",
         {{"20240315", 545}, {"20240315", 544}, {"20240315", 544}, {"20240315", 543}},
         {0, 2, 1}},
        {"a new date at the same time", {{"20240315", 600}, {"20240318", 600}}, {1, 0, 0}},
        {"a new date at an earlier time",
         {{"20240315", 1000}, {"20240315", 1001}, {"20240318", 540}},
         {1, 1, 2}},
        {"a date and back", {{"20240315", 540}, {"20240318", 540}, {"20240315", 540}}, {2, 0, 0}},
        {"short dates, compared past their end but for the last few",
         {{"1", 540},
          {"1", 541},
          {"1", 541},
          {"1", 542},
          {"1", 542},
          {"1", 543},
          {"2", 543},
          {"2", 542},
          {"2", 542},
          {"2", 544}},
         {1, 1, 7}},
        {"short dates of another length", {{"15", 540}, {"150", 540}, {"15", 540}}, {2, 0, 0}},
        {"dates of 9 to 16",
         {{"2024-03-15", 540}, {"2024-03-15", 541}, {"2024-03-16", 541}},
         {1, 0, 0}},
        {"long dates", {{long_date, 540}, {long_date, 539}, {long_date + "!", 539}}, {1, 1, 1}},
        {"one tick", {{"20240315", 540}}, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        const TickOrder order = order_in_text(c.ticks);
        EXPECT_EQ(order.date_changes, c.expected.date_changes) << c.what;
        EXPECT_EQ(order.times_backwards, c.expected.times_backwards) << c.what;
        EXPECT_EQ(order.first_backwards, c.expected.first_backwards) << c.what;
    }
}

// Named ticks lie as in their lines: the name, a tab and the date. The first tick whose
// name is not that of the one before is found whatever the lengths and wherever the names
// differ, with the dates and times counted as without names.
TEST(TickOrder, FindsTheFirstOtherNameWhereverItDiffers) {
    for (std::size_t size = 1; size <= 60; ++size) {
        const std::string name(size, 'N');
        // Names, a tab and dates of 4 to 69 bytes.
        const std::string day = size % 2 == 0 ? "202403" : "", monday = day + "18";
        for (std::size_t at = 0; at <= size; ++at) {
            // Tick 4 has another name: one byte changed, or, at `size`, one byte more.
            std::string other = name;
            if (at < size)
                other[at] = 'M';
            else
                other += 'N';
            const std::vector<std::pair<std::string, std::string>> lines = {
                {name, day + "15"}, {name, day + "15"}, {name, monday},
                {name, monday},     {other, monday},    {name, monday}};
            std::string text;
            std::vector<std::size_t> starts;
            for (const auto& [n, d] : lines) {
                starts.push_back(text.size());
                text += n + "\t" + d + "\t0930\r\n";
            }
            std::vector<Tick> ticks;
            const unsigned minutes[] = {1, 2, 2, 0, 3, 4};  // back at tick 3
            for (std::size_t i = 0; i < lines.size(); ++i) {
                Tick tick;
                tick.name = std::string_view(text).substr(starts[i], lines[i].first.size());
                tick.date = std::string_view(text).substr(starts[i] + tick.name.size() + 1,
                                                          lines[i].second.size());
                tick.time = encode_time(9, minutes[i]);
                ticks.push_back(tick);
            }
            SCOPED_TRACE("name of " + std::to_string(size) + ", other at " + std::to_string(at));
            const TickOrder order = order_of(ticks, text.data() + text.size(), true);
            EXPECT_EQ(order.first_other_name, 4u);
            EXPECT_EQ(order.date_changes, 1u);
            EXPECT_EQ(order.times_backwards, 1u);
            EXPECT_EQ(order.first_backwards, 3u);
            ticks[4].name = ticks[3].name;  // the same name elsewhere in the text
            ticks[4].date = ticks[3].date;
            EXPECT_EQ(order_of(ticks, text.data() + text.size(), true).first_other_name,
                      OddLines::none);
        }
    }
}

}  // namespace
}  // namespace vellaro
