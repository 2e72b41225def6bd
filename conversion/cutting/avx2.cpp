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

// The most lines a look at 64 bytes holds the CRs of.
constexpr std::size_t lines_per_look = 64;

// Cuts the lines of the usual form from p on, while the looks at 64 bytes they are cut from
// start 72 bytes or more before the end: room for the 8 bytes read from a number that starts
// in one. With several_per_look, every line whose CR lies in a look is cut from that look,
// so that short lines cost a look for several; without, each line is cut from a look at its
// own start, a loop that holds fewer values and keeps them all in registers, which longer
// lines, one to a look, cut faster. Nothing in the loop calls out, so that its constants stay
// in registers. Each line's price and volume are divided while the next line is cut, since
// waiting for the division held up the work.
template <typename Family, bool several_per_look>
VELLARO_WIDE WideStop cut_usual_lines(const char* p, const char* end, char separator,
                                      TickList& ticks) {
    static_assert(offsetof(Tick, volume) == offsetof(Tick, price) + sizeof(double));
    if (end - p < 72) return {p, false, 0};
    const ShortDecimalConstants numbers = short_decimal_constants(separator);
    const char* const last_start = end - 72;
    double unused[2];
    LastClock clock;
    auto pending = Family::Pending::none();
    double* pending_values = unused;
    Tick* out = ticks.room_for(lines_per_look);
    const Tick* room_end = ticks.room_end();
    WideStop stop{p, false, 0};
    while (p <= last_start) {
        const LineLook look = look_at_line(p, Family::mark);
        std::uint64_t crs = look.crs;
        if (crs == 0) break;  // a line longer than the look
        if (room_end - out < static_cast<std::ptrdiff_t>(lines_per_look)) {
            pending.store(pending_values);  // before the ticks move
            pending_values = unused;
            ticks.added(out);
            out = ticks.room_for(lines_per_look);
            room_end = ticks.room_end();
        }
        unsigned start = 0;  // of the next line, from p
        do {
            const unsigned cr = static_cast<unsigned>(_tzcnt_u64(crs));
            const unsigned length = cr - start;
            const char* const line = p + start;
            const std::uint64_t marks = _bzhi_u64(look.marks, cr) >> start;
            typename Family::Pending values;
            if (!Family::marks_fit(marks) ||
                !Family::tick(*out, line, marks, length, numbers, clock, values)) {
                stop = {line, true, length};
                pending.store(pending_values);
                ticks.added(out);
                return stop;
            }
            pending.store(pending_values);
            pending = values;
            pending_values = &out->price;
            ++out;
            start = cr + 1;
            start += p[start] == '\n';
            crs = _blsr_u64(crs);
        } while (several_per_look && crs != 0);
        p += start;
    }
    pending.store(pending_values);
    ticks.added(out);
    stop.p = p;
    return stop;
}

// Whether the lines of a text are short enough that a look holds several: three CRs or more
// in its first 64 bytes, lines of 21 bytes or fewer. A file's lines are much alike.
VELLARO_WIDE inline bool short_lines(std::string_view text) noexcept {
    return text.size() >= 64 && std::popcount(look_at_line(text.data(), '\r').crs) >= 3;
}

// Cuts the lines of text that start 72 bytes or more before its end; a line not of the usual
// form there is cut as cut_line cuts it. Gives where the lines it left start: near the end,
// or at a line longer than the look, where the scanner, which handles long lines better,
// takes over.
template <typename Family, bool several_per_look>
VELLARO_WIDE const char* cut_wide(std::string_view text, char separator, TickList& ticks) {
    const char* p = text.data();
    const char* const end = p + text.size();
    for (;;) {
        const WideStop stop = cut_usual_lines<Family, several_per_look>(p, end, separator, ticks);
        if (!stop.other_form) return stop.p;
        ticks.push_back(Family::cut_other(between(stop.p, stop.p + stop.length), separator));
        p = after_line(stop.p, stop.length);
    }
}

template <typename Family>
VELLARO_WIDE const char* cut_wide(std::string_view text, char separator, TickList& ticks) {
    return short_lines(text) ? cut_wide<Family, true>(text, separator, ticks)
                             : cut_wide<Family, false>(text, separator, ticks);
}

}  // namespace

bool avx2_supported() noexcept {
    return wide_lines_supported();
}

void avx2(const Layout& layout, std::string_view text, TickList& ticks) {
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
void avx2(const Layout& layout, std::string_view text, TickList& ticks) {
    scanner(layout, text, ticks);
}

#endif

}  // namespace vellaro::kernels
