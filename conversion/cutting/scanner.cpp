// The portable kernel: the marks and line ends of a block found 64 bytes at a time
// (MarkScanner), each line's fields taken from them in one pass.
#include <array>
#include <cstddef>

#include "../quoted_layout.h"
#include "../tabbed_layout.h"
#include "kernels.h"
#include "mark_scanner.h"

namespace vellaro::kernels {
namespace {

// One line, split in a single pass: the places of its first marks, as many as `marks`
// holds, and its end. A line with fewer marks is left to the layout's own cut.
template <std::size_t count>
struct MarkedLine {
    std::array<const char*, count> marks;
    const char* end = nullptr;
    bool all_marks = false;
};

// Takes the stops of the scanner up to the end of the line it is at.
template <std::size_t count>
MarkedLine<count> mark_line(MarkScanner& scanner) noexcept {
    MarkedLine<count> line;
#pragma GCC unroll 4  // a few stops: spelt out, they cost no loop and keep the marks in registers
    for (std::size_t i = 0; i < count; ++i) {
        auto stop = scanner.next();
        if (stop.line_end) {
            line.end = stop.at;
            return line;
        }
        line.marks[i] = stop.at;
    }
    auto stop = scanner.next();
    while (!stop.line_end) stop = scanner.next();  // later marks belong to the last field
    line.end = stop.at;
    line.all_marks = true;
    return line;
}

// Cut the line that starts at p, in a text readable up to end, into tick; give where the
// line ends.
const char* cut_quoted_at(Tick& tick, MarkScanner& commas, const char* p, const char* end,
                          char separator) {
    auto line = mark_line<2>(commas);
    if (!line.all_marks) {
        tick = quoted::cut_line(between(p, line.end), separator);
        return line.end;
    }
    auto [stamp_end, price_end] = line.marks;
    quoted::make_tick(tick, {between(p, stamp_end), between(stamp_end + 1, price_end)}, end,
                      separator);
    return line.end;
}

const char* cut_tabbed_at(Tick& tick, MarkScanner& tabs, const char* p, const char* end,
                          char separator) {
    auto line = mark_line<4>(tabs);
    if (!line.all_marks) {
        tick = tabbed::cut_line(between(p, line.end), separator);
        return line.end;
    }
    auto [name_end, date_end, time_end, price_end] = line.marks;
    tabbed::Fields fields{between(p, name_end), between(name_end + 1, date_end),
                          between(date_end + 1, time_end), between(time_end + 1, price_end),
                          between(price_end + 1, line.end)};
    tabbed::make_tick(tick, fields, end, separator);
    return line.end;
}

// cut_at is the cutting of one family, made for each so that each loop stays small.
template <auto cut_at>
void cut_each_line(std::string_view text, char mark, char separator, TickList& ticks) {
    const char* p = text.data();
    const char* const end = p + text.size();
    MarkScanner scanner(text, mark);
    while (p != end) {
        Tick& tick = ticks.emplace_back();
        const char* line_end = nullptr;
        try {
            line_end = cut_at(tick, scanner, p, end, separator);
        } catch (...) {
            ticks.pop_back();
            throw;
        }
        p = line_end == end ? end : line_end + 1;
        if (p != end && *p == '\n') ++p;  // the LF of a CR LF
    }
}

}  // namespace

void scanner(const Layout& layout, std::string_view text, TickList& ticks) {
    if (layout.family == LayoutFamily::quoted) {
        cut_each_line<cut_quoted_at>(text, layout.mark, layout.separator, ticks);
    } else {
        cut_each_line<cut_tabbed_at>(text, layout.mark, layout.separator, ticks);
    }
}

}  // namespace vellaro::kernels
