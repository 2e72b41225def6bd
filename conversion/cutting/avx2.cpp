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

// Each layout family gives its wide form (WideForm, beside its own cut): its mark, whether
// a line's marks before its CR are as many as its usual form has, the tick of a line of that
// form and the cut of any other line.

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
                                 ? cut_wide<quoted::WideForm>(text, layout.separator, ticks)
                                 : cut_wide<tabbed::WideForm>(text, layout.separator, ticks);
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
