#pragma once

#include <cstdint>

namespace vellaro {

// A time of day as the fraction of a day: milliseconds since midnight / 86,400,000.
using DayTime = double;

struct ClockTime {
    std::uint16_t hour = 0;
    std::uint16_t minute = 0;
    std::uint16_t second = 0;
    std::uint16_t millisecond = 0;
};

// The nearest double to the given time of day; fails with "Invalid argument to time encode"
// when a part is out of its range.
DayTime encode_time(unsigned hour, unsigned minute, unsigned second = 0, unsigned millisecond = 0);

// The time-of-day part of t, to the nearest millisecond.
ClockTime decode_time(DayTime t) noexcept;

}  // namespace vellaro
