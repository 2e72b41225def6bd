#pragma once

// What the wide forms of the layouts share: the time carried from line to line.

#include <cstdint>

#include "../layouts.h"
#include "../line_fields.h"

namespace vellaro {

// The time of the last line cut, kept with its four HHMM bytes: the lines of a minute are
// many and come together, so most lines take it as it is, without reading their digits.
// It starts as 00:00, held as if read from "0000".
struct LastClock {
    std::uint32_t hhmm = 0x30303030;
    DayTime time = minute_times[0];

    // False where the bytes are not an hour and a minute of two digits each.
    bool read(std::uint32_t bytes) noexcept {
        if (bytes == hhmm) [[likely]] {
            return true;
        }
        std::uint16_t hour, minute;
        if (!two_digit_pairs(bytes, hour, minute) || hour >= 24 || minute >= 60) return false;
        hhmm = bytes;
        time = minute_times[hour * 60u + minute];
        return true;
    }

    void set(Tick& tick) const noexcept { tick.time = time; }
};

}  // namespace vellaro
