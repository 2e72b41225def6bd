/*
 * Converts between clock parts and a fraction of a day, both ways through a whole count of
 * milliseconds.
 */
#include "day_time.h"

#include <cmath>

#include "vellaro/failure.h"

namespace vellaro {
namespace {
constexpr long long ms_per_day = 86'400'000;
}

DayTime encode_time(unsigned hour, unsigned minute, unsigned second, unsigned millisecond) {
    if (hour > 23 || minute > 59 || second > 59 || millisecond > 999) {
        throw Failure("Invalid argument to time encode");
    }
    long long ms = ((hour * 60LL + minute) * 60 + second) * 1000 + millisecond;
    return static_cast<double>(ms) / static_cast<double>(ms_per_day);
}

ClockTime decode_time(DayTime t) noexcept {
    // Rounding comes before the remainder, so a value just under 1.0 wraps to midnight instead of
    // giving hour 24.
    long long ms = std::llround(t * static_cast<double>(ms_per_day)) % ms_per_day;
    // The remainder keeps the sign: -0.25 gives -21,600,000, which becomes 64,800,000, or 18:00.
    if (ms < 0) ms += ms_per_day;
    ClockTime clock;
    clock.millisecond = static_cast<std::uint16_t>(ms % 1000);
    clock.second = static_cast<std::uint16_t>(ms / 1000 % 60);
    clock.minute = static_cast<std::uint16_t>(ms / 60'000 % 60);
    clock.hour = static_cast<std::uint16_t>(ms / 3'600'000);
    return clock;
}

}  // namespace vellaro
