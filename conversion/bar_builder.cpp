#include "bar_builder.h"

#include "vellaro/failure.h"

// Paired into vectors by GCC, the sums of extend_bar cost more shuffling than they save.
// Where the system picks a function's version when the program loads (GCC on x86-64
// Linux), the loop has one in the AVX encoding too, whose minimum and maximum write their
// own register: SSE2's take a copy each, 4 of the 13 instructions a tick.
#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__) && defined(__linux__)
#define VELLARO_SCALAR_SUMS \
    [[gnu::optimize("no-tree-slp-vectorize"), gnu::target_clones("avx", "default")]]
#elif defined(__GNUC__) && !defined(__clang__)
#define VELLARO_SCALAR_SUMS [[gnu::optimize("no-tree-slp-vectorize")]]
#else
#define VELLARO_SCALAR_SUMS
#endif

namespace vellaro {
namespace {

DayTime period_time(int minutes) {
    if (minutes < 0) throw Failure("Invalid argument to time encode");
    return encode_time(static_cast<unsigned>(minutes / 60), static_cast<unsigned>(minutes % 60));
}

Bar bar_from(const Tick& tick) {
    return Bar{tick.price, tick.price, tick.price, tick.price, tick.volume};
}

}  // namespace

BarBuilder::BarBuilder(int period_minutes)
    : period_(period_time(period_minutes)), last_tick_time_(encode_time(9, 30)) {}

std::optional<StampedBar> BarBuilder::add(const Tick& tick) {
    name_.assign(tick.name);
    date_.assign(tick.date);
    return fold(tick, added_++);
}

void BarBuilder::add_all(std::span<const Tick> ticks,
                         const std::function<void(const StampedBar&)>& write) {
    const Tick* const end = ticks.data() + ticks.size();
    for (const Tick* tick = extend_bar(ticks.data(), end); tick != end;
         tick = extend_bar(tick + 1, end)) {
        if (auto finished = fold(*tick, added_ + static_cast<std::uint64_t>(tick - ticks.data()))) {
            // name() and date() give the finishing tick's for as long as write runs.
            finishing_ = tick;
            struct Finished {
                const Tick*& current;
                ~Finished() { current = nullptr; }
            } finished_writing{finishing_};
            write(*finished);
        }
    }
    added_ += ticks.size();
    if (ticks.empty()) return;
    name_.assign(ticks.back().name);
    date_.assign(ticks.back().date);
}

// Most ticks fall in the bar in progress: folded with the bar held in registers, not
// written back after each, they cost no wait on the sum of the one before.
VELLARO_SCALAR_SUMS const Tick* BarBuilder::extend_bar(const Tick* from, const Tick* end) noexcept {
    if (bar_.open == -1) return from;
    double high = bar_.high, low = bar_.low, close = bar_.close, volume = bar_.volume;
    const Tick* tick = from;
    for (; tick != end && tick->time <= bar_end_; ++tick) {
        close = tick->price;
        if (close < low) low = close;
        if (close > high) high = close;
        volume += tick->volume;
    }
    if (tick != from) {
        bar_.high = high;
        bar_.low = low;
        bar_.close = close;
        bar_.volume = volume;
        last_tick_time_ = tick[-1].time;
    }
    return tick;
}

// Everything add does but keeping the tick's name and date; `number` counts the ticks before.
std::optional<StampedBar> BarBuilder::fold(const Tick& tick, std::uint64_t number) {
    last_tick_time_ = tick.time;
    if (bar_.open == -1) {
        bar_ = bar_from(tick);
        bar_end_ = tick.time + period_;
        return std::nullopt;
    }
    if (tick.time <= bar_end_) {
        bar_.close = tick.price;
        if (tick.price < bar_.low) bar_.low = tick.price;
        if (tick.price > bar_.high) bar_.high = tick.price;
        bar_.volume += tick.volume;
        return std::nullopt;
    }
    StampedBar finished{bar_, decode_time(bar_end_)};
    bar_ = bar_from(tick);
    const DayTime finished_end = bar_end_;
    bar_end_ += period_;
    // Ticks and bar ends lie within a hair of whole minutes: half a minute tells them apart.
    constexpr DayTime half_minute = 0.5 / (24 * 60);
    if (tick.time > bar_end_ + half_minute && !first_lag_) [[unlikely]] {
        first_lag_ = Lag{number, tick.time, finished_end};
    }
    return finished;
}

StampedBar BarBuilder::last_bar() const {
    return StampedBar{bar_, decode_time(last_tick_time_)};
}

}  // namespace vellaro
