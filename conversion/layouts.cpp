#include "layouts.h"

#include "failure.h"
#include "numbers.h"

namespace vellaro {
namespace {

constexpr std::string_view ticker_header = "ticker\tdate----\ttime--\topen\thigh\tlow\tclose\tvol";
constexpr std::string_view desc_header = "desc\tdate----\ttime--\topen\thigh\tlow\tclose\tvol";

// Characters [first, first + count) of text, as far as it has them.
std::string_view part(std::string_view text, std::size_t first, std::size_t count) noexcept {
    if (first >= text.size()) return {};
    return text.substr(first, count);
}

// The text before the first `mark`, which the line then loses with the mark. With no mark
// the field is empty and the line is kept whole.
std::string_view take_field(std::string_view& line, char mark) noexcept {
    std::size_t at = line.find(mark);
    if (at == std::string_view::npos) return {};
    std::string_view field = line.substr(0, at);
    line.remove_prefix(at + 1);
    return field;
}

Tick cut_quoted(std::string_view line, char separator) {
    Tick tick;
    std::string_view stamp = take_field(line, ',');
    std::string_view quoted_price = take_field(line, ',');
    std::string_view price = quoted_price.size() < 2
                                 ? std::string_view()
                                 : quoted_price.substr(1, quoted_price.size() - 2);
    tick.price = parse_decimal(price, separator);
    stamp = part(stamp, 1, std::string_view::npos);
    tick.date = part(stamp, 0, 8);
    stamp = part(stamp, 9, std::string_view::npos);
    tick.hour = parse_int_or_zero(part(stamp, 0, 2));
    tick.minute = parse_int_or_zero(part(stamp, 3, 2));
    tick.time = encode_time(tick.hour, tick.minute);
    return tick;
}

Tick cut_tabbed(std::string_view line, char separator) {
    Tick tick;
    tick.name = take_field(line, '\t');
    tick.date = take_field(line, '\t');
    std::string_view time = take_field(line, '\t');
    tick.hour = parse_int_or_zero(part(time, 0, 2));
    tick.minute = parse_int_or_zero(part(time, 2, 2));
    tick.time = encode_time(tick.hour, tick.minute);
    tick.price = parse_decimal(take_field(line, '\t'), separator);
    tick.volume = parse_decimal(line, separator);
    return tick;
}

void append_two_digits(std::string& out, unsigned value) {
    out += static_cast<char>('0' + value / 10 % 10);
    out += static_cast<char>('0' + value % 10);
}

void append_quoted_price(std::string& out, double price, char separator) {
    out += ",\"";
    append_fixed(out, price, 4, separator);
    out += '"';
}

void format_quoted(std::string& out, std::string_view date, ClockTime time, const Bar& bar,
                   char separator) {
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
        append_quoted_price(out, price, separator);
    }
}

void format_tabbed(std::string& out, std::string_view name, std::string_view date, ClockTime time,
                   const Bar& bar, char separator) {
    out += name;
    out += '\t';
    out += date;
    out += '\t';
    append_two_digits(out, time.hour);
    append_two_digits(out, time.minute);
    append_two_digits(out, time.second);
    for (double price : {bar.open, bar.high, bar.low, bar.close}) {
        out += '\t';
        append_fixed(out, price, 4, separator);
    }
    out += '\t';
    append_fixed(out, bar.volume, 0, separator);
}

}  // namespace

std::string_view recognise_layout(std::string_view first_line, std::uint8_t& code) {
    if (first_line.starts_with("\"Date")) {
        code = layout::quoted;
        return first_line;
    }
    if (first_line.starts_with("ticker\t")) {
        code = layout::ticker;
        return ticker_header;
    }
    if (first_line.starts_with("desc\t")) {
        code = layout::desc;
        return desc_header;
    }
    if (first_line.starts_with("<ticker>,")) {
        code = layout::metastock;
        throw Failure("Il formato MetaStock ASCII non è supportato.");
    }
    throw Failure("Il file non ha un formato accettabile.");
}

char layout_separator(std::uint8_t code) noexcept {
    return code == layout::ticker || code == layout::desc ? ',' : '.';
}

Tick cut_line(std::uint8_t code, std::string_view line, char separator) {
    return code == layout::quoted ? cut_quoted(line, separator) : cut_tabbed(line, separator);
}

void format_bar_line(std::string& out, std::uint8_t code, std::string_view name,
                     std::string_view date, ClockTime time, const Bar& bar, char separator) {
    out.clear();
    if (code == layout::quoted) {
        format_quoted(out, date, time, bar, separator);
    } else {
        format_tabbed(out, name, date, time, bar, separator);
    }
}

}  // namespace vellaro
