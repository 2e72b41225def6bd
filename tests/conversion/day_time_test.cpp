/*
 * Holds encode_time and decode_time to fixed values and to each other, a time of day being a
 * double that counts as a fraction of a day. Encoding must give the exact double; decoding must
 * absorb an error of one step either way and drop whole days.
 */
#include "conversion/day_time.h"

#include <gtest/gtest.h>

#include <cmath>

#include "vellaro/failure.h"

namespace vellaro {
namespace {

TEST(DayTime, EncodesTheNearestDoubleOfTheMilliseconds) {
    EXPECT_EQ(encode_time(9, 30), 34'200'000.0 / 86'400'000.0);
    EXPECT_EQ(encode_time(0, 0), 0.0);
    EXPECT_EQ(encode_time(23, 59, 59, 999), 86'399'999.0 / 86'400'000.0);
}

TEST(DayTime, RefusesPartsOutOfRange) {
    // The first four rows each put one part just past its last good value, 23:59:59.999.
    const unsigned cases[][4] = {{24, 0, 0, 0},   {0, 60, 0, 0},    {0, 0, 60, 0},
                                 {0, 0, 0, 1000}, {65535, 0, 0, 0}, {93, 1, 0, 0}};
    for (const auto& c : cases) {
        try {
            encode_time(c[0], c[1], c[2], c[3]);
            ADD_FAILURE() << c[0] << ":" << c[1];
        } catch (const Failure& failure) {
            EXPECT_STREQ(failure.what(), "Invalid argument to time encode");
        }
    }
}

TEST(DayTime, DecodesEveryMinuteBackAndNearMissesToTheMinute) {
    for (unsigned minute = 0; minute < 24 * 60; ++minute) {
        DayTime t = encode_time(minute / 60, minute % 60);
        // Truncation would turn one step below 09:30 into 09:29:59.999. At minute 0 the step down
        // stays 0.0, as nextafter returns its target there.
        for (DayTime near : {t, std::nextafter(t, 0.0), std::nextafter(t, 1.0)}) {
            ClockTime clock = decode_time(near);
            ASSERT_EQ(clock.hour * 60 + clock.minute, minute);
            ASSERT_EQ(clock.second, 0);
            ASSERT_EQ(clock.millisecond, 0);
        }
    }
}

TEST(DayTime, DecodesTheTimeOfDayPartOnly) {
    ClockTime midnight = decode_time(1.0);
    EXPECT_EQ(midnight.hour, 0);
    EXPECT_EQ(midnight.minute, 0);
    ClockTime next_day = decode_time(1.0 + encode_time(0, 5));
    EXPECT_EQ(next_day.hour, 0);
    EXPECT_EQ(next_day.minute, 5);
}

}  // namespace
}  // namespace vellaro
