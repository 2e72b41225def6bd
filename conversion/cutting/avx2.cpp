// The AVX2 kernel: a line shorter than 64 bytes is cut from one look at the 64 bytes from
// its start, in a loop that calls nothing so that its constants stay in registers. Lines of
// another form, longer lines and the end of a block go to the portable kernel's ways.
#include <bit>
#include <cstddef>
#include <cstring>

#include "../quoted_layout.h"
#include "../tabbed_layout.h"
#include "kernels.h"
#include "wide_lines.h"

namespace vellaro::kernels {

#if VELLARO_HAS_WIDE_LINES
namespace {

// Where the line after the one of `length` bytes at p starts: past its CR and the LF of a
// CR LF. The CR comes 8 bytes or more before the end of the text.
inline const char* after_line(const char* p, unsigned length) noexcept {
    p += length + 1;
    return *p == '\n' ? p + 1 : p;
}

// The time of the last line cut, kept with its four HHMM bytes: the lines of a minute are
// many and come together, so most lines take it as it is, without reading their digits.
// It starts as 00:00, held as if read from "0000".
struct LastClock {
    std::uint32_t hhmm = 0x30303030;
    std::uint16_t hour = 0;
    std::uint16_t minute = 0;
    DayTime time = minute_times[0];

    // False where the bytes are not an hour and a minute of two digits each.
    bool read(std::uint32_t bytes) noexcept {
        if (bytes == hhmm) [[likely]] {
            return true;
        }
        std::uint16_t new_hour, new_minute;
        if (!two_digit_pairs(bytes, new_hour, new_minute) || new_hour >= 24 || new_minute >= 60) {
            return false;
        }
        *this = {bytes, new_hour, new_minute, minute_times[new_hour * 60u + new_minute]};
        return true;
    }

    void set(Tick& tick) const noexcept {
        tick.hour = hour;
        tick.minute = minute;
        tick.time = time;
    }
};

// The wide cut of each layout: its mark, whether a line's marks before its CR are as many as
// its usual form has, the tick of a line of that form, and the cut of any other line.
// A line of the usual form lies in the 64 bytes looked at, with 8 more bytes readable after
// them. Its tick comes without price and volume, which are given as quotients (Pending) for
// the loop to divide. The tick is false, with the tick partly set, where the time or a
// number is not of its plain form: the line is then cut as cut_line cuts it, so that this
// path holds little beyond what it needs.
struct WideTabbed {
    static constexpr char mark = '\t';
    using Pending = Quotients;

    VELLARO_WIDE static bool marks_fit(std::uint64_t tabs) noexcept {
        return std::popcount(tabs) == 4;
    }

    // Price and volume are read together.
    VELLARO_WIDE [[gnu::always_inline]] static bool tick(Tick& tick, const char* p,
                                                         std::uint64_t tabs, unsigned length,
                                                         const ShortDecimalConstants& numbers,
                                                         LastClock& clock,
                                                         Pending& price_and_volume) {
        std::array<const char*, 4> marks;
        for (const char*& mark : marks) {
            mark = p + __builtin_ctzll(tabs);  // never 0: four tabs are set
            tabs &= tabs - 1;
        }
        const auto [name_end, date_end, time_end, price_end] = marks;
        tick.name = between(p, name_end);
        tick.date = between(name_end + 1, date_end);
        if (time_end - date_end <= 4) return false;  // fewer than four bytes of time
        std::uint32_t hhmm;
        std::memcpy(&hhmm, date_end + 1, 4);
        if (!clock.read(hhmm)) return false;
        clock.set(tick);
        const std::string_view price = between(time_end + 1, price_end);
        const std::string_view volume = between(price_end + 1, p + length);
        return two_short_decimals(price.data(), price.size(), volume.data(), volume.size(), numbers,
                                  price_and_volume);
    }

    static Tick cut_other(std::string_view line, char separator) {
        return tabbed::cut_line(line, separator);
    }
};

// Two commas or more (later ones are in the fields it does not read), a stamp of 15 bytes or
// more whose hour and minute are two digits each, and a quoted price of 1 to 8 bytes. The
// date is the stamp's 8 bytes after its first.
struct WideQuoted {
    static constexpr char mark = ',';

    // The price alone: the volume stays 0.
    struct Pending {
        double dividend;
        double divisor;

        static Pending none() noexcept { return {0, 1}; }
        void store(double* price) const noexcept { *price = dividend / divisor; }
    };

    VELLARO_WIDE static bool marks_fit(std::uint64_t commas) noexcept {
        return std::popcount(commas) >= 2;
    }

    VELLARO_WIDE [[gnu::always_inline]] static bool tick(Tick& tick, const char* p,
                                                         std::uint64_t commas, unsigned,
                                                         const ShortDecimalConstants& numbers,
                                                         LastClock& clock, Pending& pending_price) {
        const char* const stamp_end = p + __builtin_ctzll(commas);
        const char* const price_end = p + __builtin_ctzll(commas & (commas - 1));
        const char* const price = stamp_end + 2;  // inside the quotes, whatever they are
        const std::ptrdiff_t price_size = price_end - 1 - price;
        if (stamp_end - p < std::ptrdiff_t{quoted::minute_at + 2} || price_size < 1 ||
            price_size > 8) {
            return false;
        }
        // The hour's two bytes, then the minute's, one byte after them.
        static_assert(quoted::minute_at == quoted::hour_at + 3);
        std::uint64_t stamp_clock;
        std::memcpy(&stamp_clock, p + quoted::hour_at, 8);
        const auto hhmm =
            static_cast<std::uint32_t>((stamp_clock & 0xFFFF) | ((stamp_clock >> 8) & 0xFFFF0000));
        if (!clock.read(hhmm)) return false;
        clock.set(tick);
        tick.date = between(p + quoted::date_at, p + quoted::date_at + quoted::date_size);
        std::uint64_t whole;
        unsigned fraction_digits;
        if (!short_decimal_parts(price, static_cast<std::size_t>(price_size), numbers.separator,
                                 whole, fraction_digits)) {
            return false;
        }
        pending_price = {static_cast<double>(whole), short_decimal_powers[fraction_digits]};
        return true;
    }

    static Tick cut_other(std::string_view line, char separator) {
        return quoted::cut_line(line, separator);
    }
};

// Where a run of usual lines stopped: at a line of another form, `length` bytes before its
// CR, or where the look goes no further (the last 72 bytes, or a line longer than the look).
struct WideStop {
    const char* p;
    bool other_form;
    unsigned length;
};

// Cuts the lines of the usual form from p on, each from one look at its 64 bytes, while they
// start 72 bytes or more before the end: room for the 8 bytes read from a number that starts
// there. Nothing in the loop calls out, so that its constants stay in registers. Each line's
// price and volume are divided while the next line is cut, since waiting for the division
// held up the work.
template <typename Family>
VELLARO_WIDE WideStop cut_usual_lines(const char* p, const char* end, char separator,
                                      std::vector<Tick>& ticks) {
    static_assert(offsetof(Tick, volume) == offsetof(Tick, price) + sizeof(double));
    if (end - p < 72) return {p, false, 0};
    const ShortDecimalConstants numbers = short_decimal_constants(separator);
    const char* const last_start = end - 72;
    double unused[2];
    LastClock clock;
    auto pending = Family::Pending::none();
    double* pending_values = unused;
    WideStop stop{p, false, 0};
    while (p <= last_start) {
        const LineLook look = look_at_line(p, Family::mark);
        if (look.crs == 0) break;
        const unsigned length = static_cast<unsigned>(__builtin_ctzll(look.crs));
        const std::uint64_t marks = look.marks & ((std::uint64_t{1} << length) - 1);
        if (ticks.size() == ticks.capacity()) {  // the ticks are about to move
            pending.store(pending_values);
            pending_values = unused;
        }
        Tick& tick = ticks.emplace_back();
        typename Family::Pending values;
        if (!Family::marks_fit(marks) ||
            !Family::tick(tick, p, marks, length, numbers, clock, values)) {
            ticks.pop_back();
            stop = {p, true, length};
            break;
        }
        pending.store(pending_values);
        pending = values;
        pending_values = &tick.price;
        p = after_line(p, length);
    }
    pending.store(pending_values);
    if (!stop.other_form) stop.p = p;
    return stop;
}

// Cuts the lines of text that start 72 bytes or more before its end; a line not of the usual
// form there is cut as cut_line cuts it. Gives where the lines it left start: near the end,
// or at a line longer than the look, where the scanner, which handles long lines better,
// takes over.
template <typename Family>
VELLARO_WIDE const char* cut_wide(std::string_view text, char separator, std::vector<Tick>& ticks) {
    const char* p = text.data();
    const char* const end = p + text.size();
    for (;;) {
        const WideStop stop = cut_usual_lines<Family>(p, end, separator, ticks);
        if (!stop.other_form) return stop.p;
        ticks.push_back(Family::cut_other(between(stop.p, stop.p + stop.length), separator));
        p = after_line(stop.p, stop.length);
    }
}

}  // namespace

bool avx2_supported() noexcept {
    return wide_lines_supported();
}

void avx2(const Layout& layout, std::string_view text, std::vector<Tick>& ticks) {
    const char* const end = text.data() + text.size();
    const char* const left = layout.family == LayoutFamily::quoted
                                 ? cut_wide<WideQuoted>(text, layout.separator, ticks)
                                 : cut_wide<WideTabbed>(text, layout.separator, ticks);
    scanner(layout, between(left, end), ticks);
}

#else

bool avx2_supported() noexcept {
    return false;
}

// Never chosen: this processor has no such instructions.
void avx2(const Layout& layout, std::string_view text, std::vector<Tick>& ticks) {
    scanner(layout, text, ticks);
}

#endif

}  // namespace vellaro::kernels
