// The AVX2 kernel: lines are cut from looks at 64 bytes, in loops that call nothing so that
// their constants stay in registers: several short lines from one look, a line shorter than
// 64 bytes from the look at its start, one of 64 to 127 bytes from three. Lines of another
// form, longer lines and the end of a block go to the portable kernel's ways.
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
// CR LF. The CR comes 8 bytes or more before the end of the text. The LF is tested by a
// branch, which the processor guesses, not worked into the place: each look waits for the
// place of the one before, and a load and a compare more on that path took a tenth longer.
inline const char* after_line(const char* p, unsigned length) noexcept {
    p += length + 1;
    if (*p == '\n') [[likely]] {
        ++p;
    }
    return p;
}

// Each layout family gives its wide form (WideForm, beside its own cut): its mark, whether
// a line's marks before its CR are as many as its usual form has, the tick of a line of that
// form, where the fields of a line longer than a look lie, and the cut of any other line.

// Where a run of lines stopped: at its end (the last bytes of the text, or a line of 128
// bytes or more, both left to the scanner), at a line of another form, `length` bytes before
// its CR, or at a line longer or shorter than the run's loop takes.
struct WideStop {
    enum Why { end, other_form, long_line, short_line };
    const char* p;
    Why why;
    unsigned length = 0;
};

// The most lines a look at 64 bytes holds the CRs of.
constexpr std::size_t lines_per_look = 64;

// Where a loop writes its ticks: straight into the list's room, kept for a look's lines at
// least. Each line's price and volume are divided while the next line is cut, since waiting
// for the division held up the work: add() stores the values of the line before it. The
// first add(), with no line before it, stores into `scratch`, two doubles the caller keeps
// apart: held in here, they would keep the whole object out of registers.
template <typename Pending>
class WideTicks {
  public:
    VELLARO_WIDE WideTicks(TickList& ticks, double* scratch)
        : ticks_(ticks),
          out_(ticks.room_for(lines_per_look)),
          last_room_(ticks.room_end() - lines_per_look),
          scratch_(scratch),
          pending_values_(scratch) {}

    // Room for the lines of one more look.
    VELLARO_WIDE void make_room() {
        if (out_ <= last_room_) [[likely]] {
            return;
        }
        pending_.store(pending_values_);  // before the ticks move
        pending_values_ = scratch_;
        ticks_.added(out_);
        out_ = ticks_.room_for(lines_per_look);
        last_room_ = ticks_.room_end() - lines_per_look;
    }

    VELLARO_WIDE Tick& next() noexcept { return *out_; }

    // next() is a tick, price and volume to come from values.
    VELLARO_WIDE void add(const Pending& values) noexcept {
        pending_.store(pending_values_);
        pending_ = values;
        pending_values_ = &out_->price;
        ++out_;
    }

    VELLARO_WIDE void finish() noexcept {
        pending_.store(pending_values_);
        ticks_.added(out_);
    }

  private:
    TickList& ticks_;
    Tick* out_;
    const Tick* last_room_;  // the last place where a look's lines still fit
    double* const scratch_;
    Pending pending_ = Pending::none();
    double* pending_values_;
};

// Cuts the lines of the usual form from p on, while the looks at 64 bytes they are cut from
// start 72 bytes or more before the end: room for the 8 bytes read from a number that starts
// in one (96 with several lines a look, for the 32 bytes read from each line's start). With
// several_per_look, every line whose CR lies in a look is cut from that look, so that short lines
// cost a look for several; without, each line is cut from a look at its own start, a loop that
// holds fewer values and keeps them all in registers, which longer lines, one to a look, cut
// faster. Nothing in the loop calls out, so that its constants stay in registers. Each loop is a
// function of its own: inlined into one, the loops shared registers worse, and the usual lines took
// 4 to 11 more instructions each.
template <typename Family, bool several_per_look>
[[gnu::noinline]] VELLARO_WIDE WideStop cut_usual_lines(const char* p, const char* end,
                                                        char separator, TickList& ticks) {
    static_assert(offsetof(Tick, volume) == offsetof(Tick, price) + sizeof(double));
    // Each line's first 32 bytes are read too: with several lines a look, from a line that
    // starts as late as the look's 63rd byte.
    constexpr std::ptrdiff_t reach = several_per_look ? 64 + 32 : 72;
    if (end - p < reach) return {p, WideStop::end};
    const ShortDecimalConstants numbers = short_decimal_constants(separator);
    const char* const last_start = end - reach;
    LastClock clock;
    typename Family::Start line_start = Family::no_start();
    double scratch[2];
    WideTicks<typename Family::Pending> out(ticks, scratch);
    WideStop stop{p, WideStop::end};
    while (p <= last_start) {
        const LineLook look = look_at_line(p, Family::mark);
        std::uint64_t crs = look.crs;
        if (crs == 0) {
            stop.why = WideStop::long_line;
            break;
        }
        out.make_room();
        unsigned start = 0;  // of the next line, from p
        do {
            const unsigned cr = first_bit(crs);
            const unsigned length = cr - start;
            const char* const line = p + start;
            const __m256i head = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(line));
            const std::uint64_t marks = bits_below(look.marks, cr) >> start;
            typename Family::Pending values;
            if (!Family::marks_fit(marks) || !Family::tick(out.next(), line, head, marks, length,
                                                           numbers, clock, line_start, values)) {
                out.finish();
                return {line, WideStop::other_form, length};
            }
            out.add(values);
            start = cr + 1;
            if (p[start] == '\n') [[likely]] {
                ++start;  // a branch, as in after_line
            }
            crs = without_first_bit(crs);
        } while (several_per_look && crs != 0);
        p += start;
    }
    out.finish();
    stop.p = p;
    return stop;
}

// Cuts the lines of 64 to 127 bytes from p on, each from two looks at its 128 bytes and a
// look at its fields, while those start 136 bytes or more before the end. The fields of a
// tabbed line end it, so that its name may be long: they are cut from the 64 bytes that end
// with its CR, where none of its marks may be missing. Those of a quoted line start it, and
// what follows its price is not read.
template <typename Family>
[[gnu::noinline]] VELLARO_WIDE WideStop cut_long_lines(const char* p, const char* end,
                                                       char separator, TickList& ticks) {
    if (end - p < 136) return {p, WideStop::end};
    const ShortDecimalConstants numbers = short_decimal_constants(separator);
    const char* const last_start = end - 136;
    LastClock clock;
    double scratch[2];
    WideTicks<typename Family::Pending> out(ticks, scratch);
    WideStop stop{p, WideStop::end};
    while (p <= last_start) {
        const LineLook start = look_at_line(p, Family::mark);
        if (start.crs != 0) {
            stop.why = WideStop::short_line;
            break;
        }
        const LineLook rest = look_at_line(p + 64, Family::mark);
        if (rest.crs == 0) break;  // 128 bytes or more
        const unsigned cr = 64 + first_bit(rest.crs);
        out.make_room();
        const char* fields = p;
        std::uint64_t marks = start.marks;
        unsigned length = cr;
        if constexpr (Family::fields_end_long_lines) {
            const unsigned before = cr - 63;  // 1 to 64 bytes before the fields' look
            fields = p + before;
            marks = bits_below(look_at_line(fields, Family::mark).marks, 63);
            length = 63;
            if (bits_below(start.marks, before) != 0) marks = 0;  // a mark before it: no fit
        }
        typename Family::Pending values;
        if (!Family::marks_fit(marks) ||
            !Family::tick(out.next(), fields, marks, length, numbers, clock, values)) {
            out.finish();
            return {p, WideStop::other_form, cr};
        }
        if constexpr (Family::fields_end_long_lines) Family::start_line_at(out.next(), p);
        out.add(values);
        p = after_line(p, cr);
    }
    out.finish();
    stop.p = p;
    return stop;
}

// Whether the lines of a text are short enough that a look holds several: three CRs or more
// in its first 64 bytes, lines of 21 bytes or fewer. A file's lines are much alike.
VELLARO_WIDE inline bool short_lines(std::string_view text) noexcept {
    return text.size() >= 64 && std::popcount(look_at_line(text.data(), '\r').crs) >= 3;
}

// Cuts the lines of text from its start, lines of 64 to 127 bytes by their own loop; a line
// not of the usual form is cut as cut_line cuts it. Gives where the lines it left start: in
// the last bytes, or at a line of 128 bytes or more, where the scanner, which handles long
// lines better, takes over.
template <typename Family, bool several_per_look>
VELLARO_WIDE const char* cut_wide(std::string_view text, char separator, TickList& ticks) {
    const char* p = text.data();
    const char* const end = p + text.size();
    bool long_lines = false;
    for (;;) {
        const WideStop stop =
            long_lines ? cut_long_lines<Family>(p, end, separator, ticks)
                       : cut_usual_lines<Family, several_per_look>(p, end, separator, ticks);
        p = stop.p;
        switch (stop.why) {
            case WideStop::end:
                return p;
            case WideStop::other_form:
                ticks.push_back(Family::cut_other(between(p, p + stop.length), separator));
                p = after_line(p, stop.length);
                break;
            case WideStop::long_line:
            case WideStop::short_line:
                long_lines = stop.why == WideStop::long_line;
                break;
        }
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
