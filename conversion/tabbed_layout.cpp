/*
 * Cuts a tab-separated line into a Tick, appends a bar as a tab-separated line, and offers both
 * functions through two Layout objects. append_bar_line is local to this file, so other code
 * reaches it only through those objects.
 */
#include "tabbed_layout.h"

#include "bar_lines.h"

namespace vellaro {
namespace tabbed {

Tick cut_line(std::string_view line, char separator) {
    Tick tick;
    // The line's own end is passed as readable_end, so number parsing may not read beyond it.
    make_tick(tick, take_fields(line), line.data() + line.size(), separator);
    return tick;
}

namespace {

// Name, date, HHMMSS, open, high, low, close and volume, separated by tabs.
void append_bar_line(std::string& out, std::string_view name, std::string_view date, ClockTime time,
                     const Bar& bar, char separator) {
    out += name;
    out += '\t';
    out += date;
    out += '\t';
    append_two_digits(out, time.hour);
    append_two_digits(out, time.minute);
    append_two_digits(out, time.second);
    // This order must match the header's columns; the quoted layout writes the same prices in
    // another order.
    for (double price : {bar.open, bar.high, bar.low, bar.close}) {
        out += '\t';
        append_price(out, price, separator);
    }
    out += '\t';
    // Volume is written with 0 decimals, and no line end is added here.
    append_fixed(out, bar.volume, 0, separator);
}

}  // namespace
}  // namespace tabbed

const Layout ticker_layout{layout::ticker,
                           LayoutFamily::tabbed,
                           '\t',
                           ',',
                           "ticker\tdate----\ttime--\topen\thigh\tlow\tclose\tvol",
                           tabbed::cut_line,
                           tabbed::append_bar_line};

// Differs from ticker_layout only in its id and the header's first word.
const Layout desc_layout{layout::desc,
                         LayoutFamily::tabbed,
                         '\t',
                         ',',
                         "desc\tdate----\ttime--\topen\thigh\tlow\tclose\tvol",
                         tabbed::cut_line,
                         tabbed::append_bar_line};

}  // namespace vellaro
