#include "quoted_layout.h"

#include "bar_lines.h"

namespace vellaro {
namespace quoted {

Tick cut_line(std::string_view line, char separator) {
    Tick tick;
    make_tick(tick, take_fields(line), line.data() + line.size(), separator);
    return tick;
}

namespace {

// "DATE HH:MM:SS", then the prices quoted as high, low, close, open.
void append_bar_line(std::string& out, std::string_view, std::string_view date, ClockTime time,
                     const Bar& bar, char separator) {
    out += '"';
    out += date;
    out += ' ';
    append_two_digits(out, time.hour);
    out += ':';
    append_two_digits(out, time.minute);
    out += ':';
    append_two_digits(out, time.second);
    out += '"';
    for (double price : {bar.high, bar.low, bar.close, bar.open}) {
        out += ",\"";
        append_price(out, price, separator);
        out += '"';
    }
}

}  // namespace
}  // namespace quoted

// Its header is the input's own first line.
const Layout quoted_layout{layout::quoted,   LayoutFamily::quoted,   ',', '.', {},
                           quoted::cut_line, quoted::append_bar_line};

}  // namespace vellaro
