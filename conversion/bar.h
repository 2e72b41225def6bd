#pragma once

#include "day_time.h"

namespace vellaro {

// Prices of a bar in progress; open == -1 means no bar is in progress.
struct Bar {
    double open = -1;
    double high = -1;
    double low = -1;
    double close = -1;
    double volume = 0;
};

// A bar to write, with the time it is stamped with.
struct StampedBar {
    Bar bar;
    ClockTime time;
};

}  // namespace vellaro
