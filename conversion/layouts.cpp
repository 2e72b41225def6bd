#include "layouts.h"

#include <array>
#include <bit>
#include <cstddef>
#include <cstring>

#include "failure.h"
#include "mark_scanner.h"
#include "numbers.h"
#include "wide_lines.h"

namespace vellaro {
namespace {

constexpr std::string_view ticker_header = "ticker\tdate----\ttime--\topen\thigh\tlow\tclose\tvol";
constexpr std::string_view desc_header = "desc\tdate----\ttime--\topen\thigh\tlow\tclose\tvol";

// Characters [first, first + count) of text, as far as it has them.
std::string_view part(std::string_view text, std::size_t first, std::size_t count) noexcept {
    if (first >= text.size()) return {};
    return text.substr(first, count);
}

std::string_view between(const char* first, const char* end) noexcept {
    return {first, static_cast<std::size_t>(end - first)};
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

// Day times of every valid hour and minute, filled by encode_time itself.
const auto minute_times = [] {
    std::array<DayTime, 24 * 60> times;
    for (unsigned h = 0; h < 24; ++h) {
        for (unsigned m = 0; m < 60; ++m) times[h * 60 + m] = encode_time(h, m);
    }
    return times;
}();

DayTime tick_time(std::uint16_t hour, std::uint16_t minute) {
    if (hour < 24 && minute < 60) return minute_times[hour * 60u + minute];
    return encode_time(hour, minute);
}

// parse_int_or_zero, with its commonest case, two digits, done in line.
std::uint16_t time_part(std::string_view text) noexcept {
    if (text.size() == 2 && unsigned(text[0] - '0') < 10 && unsigned(text[1] - '0') < 10) {
        return static_cast<std::uint16_t>((text[0] - '0') * 10 + (text[1] - '0'));
    }
    return parse_int_or_zero(text);
}

// The fields of a data line, as cutting takes them from the line.
struct QuotedFields {
    std::string_view stamp;
    std::string_view quoted_price;
};

struct TabbedFields {
    std::string_view name;
    std::string_view date;
    std::string_view time;
    std::string_view price;
    std::string_view volume;  // all the rest of the line
};

// The tick of a line's fields; the text they lie in may be read up to readable_end. Always
// inlined: passed through memory, the fields would be read back before their stores land.
[[gnu::always_inline]] inline void quoted_tick(Tick& tick, const QuotedFields& fields,
                                               const char* readable_end, char separator) {
    std::string_view quoted_price = fields.quoted_price;
    std::string_view price = quoted_price.size() < 2
                                 ? std::string_view()
                                 : quoted_price.substr(1, quoted_price.size() - 2);
    tick.price = parse_decimal_in(price, readable_end, separator);
    std::string_view stamp = part(fields.stamp, 1, std::string_view::npos);
    tick.date = part(stamp, 0, 8);
    stamp = part(stamp, 9, std::string_view::npos);
    tick.hour = time_part(part(stamp, 0, 2));
    tick.minute = time_part(part(stamp, 3, 2));
    tick.time = tick_time(tick.hour, tick.minute);
}

// Hour and minute from four bytes in memory order, two digits each, at once, with none of
// the integer parse's other forms to test for. A byte is a digit when, its '0' taken away,
// it has no high half, neither as it is nor with 6 added.
bool two_digit_pairs(std::uint32_t bytes, std::uint16_t& hour, std::uint16_t& minute) noexcept {
    const std::uint32_t digits = bytes ^ 0x30303030;
    if (((digits | (digits + 0x06060606)) & 0xF0F0F0F0) != 0) return false;
    // Each pair, its first digit the lower byte, becomes its value in that byte.
    const std::uint32_t pairs = (digits * (1 + (10 << 8))) >> 8;
    hour = static_cast<std::uint16_t>(pairs & 0xFF);
    minute = static_cast<std::uint16_t>((pairs >> 16) & 0xFF);
    return true;
}

// The time text's usual HHMM.
bool four_digit_time(std::string_view time, std::uint16_t& hour, std::uint16_t& minute) noexcept {
    if (time.size() < 4) return false;
    std::uint32_t bytes;
    std::memcpy(&bytes, time.data(), 4);
    return two_digit_pairs(bytes, hour, minute);
}

[[gnu::always_inline]] inline void tabbed_tick(Tick& tick, const TabbedFields& fields,
                                               const char* readable_end, char separator) {
    tick.name = fields.name;
    tick.date = fields.date;
    if (!four_digit_time(fields.time, tick.hour, tick.minute)) {
        tick.hour = time_part(part(fields.time, 0, 2));
        tick.minute = time_part(part(fields.time, 2, 2));
    }
    tick.time = tick_time(tick.hour, tick.minute);
    tick.price = parse_decimal_in(fields.price, readable_end, separator);
    tick.volume = parse_decimal_in(fields.volume, readable_end, separator);
}

Tick cut_quoted(std::string_view line, char separator) {
    const char* line_end = line.data() + line.size();
    QuotedFields fields;
    fields.stamp = take_field(line, ',');
    fields.quoted_price = take_field(line, ',');
    Tick tick;
    quoted_tick(tick, fields, line_end, separator);
    return tick;
}

Tick cut_tabbed(std::string_view line, char separator) {
    const char* line_end = line.data() + line.size();
    TabbedFields fields;
    fields.name = take_field(line, '\t');
    fields.date = take_field(line, '\t');
    fields.time = take_field(line, '\t');
    fields.price = take_field(line, '\t');
    fields.volume = line;
    Tick tick;
    tabbed_tick(tick, fields, line_end, separator);
    return tick;
}

// One line of a block, split in a single pass: the places of its first marks, as many as
// `marks` holds, and its end. A line with fewer marks is left to the line-by-line cut.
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
        tick = cut_quoted(between(p, line.end), separator);
        return line.end;
    }
    auto [stamp_end, price_end] = line.marks;
    quoted_tick(tick, {between(p, stamp_end), between(stamp_end + 1, price_end)}, end, separator);
    return line.end;
}

const char* cut_tabbed_at(Tick& tick, MarkScanner& tabs, const char* p, const char* end,
                          char separator) {
    auto line = mark_line<4>(tabs);
    if (!line.all_marks) {
        tick = cut_tabbed(between(p, line.end), separator);
        return line.end;
    }
    auto [name_end, date_end, time_end, price_end] = line.marks;
    TabbedFields fields{between(p, name_end), between(name_end + 1, date_end),
                        between(date_end + 1, time_end), between(time_end + 1, price_end),
                        between(price_end + 1, line.end)};
    tabbed_tick(tick, fields, end, separator);
    return line.end;
}

// cut_at is the cutting of one layout, made for each so that each loop stays small.
template <auto cut_at>
void cut_each_line(std::string_view text, char mark, char separator, std::vector<Tick>& ticks) {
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

#if VELLARO_HAS_WIDE_LINES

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
        return cut_tabbed(line, separator);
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
        if (stamp_end - p < 15 || price_size < 1 || price_size > 8) return false;
        // The stamp's bytes 10 and 11, hour, and 13 and 14, minute.
        std::uint64_t stamp_clock;
        std::memcpy(&stamp_clock, p + 10, 8);
        const auto hhmm =
            static_cast<std::uint32_t>((stamp_clock & 0xFFFF) | ((stamp_clock >> 8) & 0xFFFF0000));
        if (!clock.read(hhmm)) return false;
        clock.set(tick);
        tick.date = between(p + 1, p + 9);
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
        return cut_quoted(line, separator);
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
template <typename Layout>
VELLARO_WIDE WideStop cut_usual_lines(const char* p, const char* end, char separator,
                                      std::vector<Tick>& ticks) {
    static_assert(offsetof(Tick, volume) == offsetof(Tick, price) + sizeof(double));
    if (end - p < 72) return {p, false, 0};
    const ShortDecimalConstants numbers = short_decimal_constants(separator);
    const char* const last_start = end - 72;
    double unused[2];
    LastClock clock;
    auto pending = Layout::Pending::none();
    double* pending_values = unused;
    WideStop stop{p, false, 0};
    while (p <= last_start) {
        const LineLook look = look_at_line(p, Layout::mark);
        if (look.crs == 0) break;
        const unsigned length = static_cast<unsigned>(__builtin_ctzll(look.crs));
        const std::uint64_t marks = look.marks & ((std::uint64_t{1} << length) - 1);
        if (ticks.size() == ticks.capacity()) {  // the ticks are about to move
            pending.store(pending_values);
            pending_values = unused;
        }
        Tick& tick = ticks.emplace_back();
        typename Layout::Pending values;
        if (!Layout::marks_fit(marks) ||
            !Layout::tick(tick, p, marks, length, numbers, clock, values)) {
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
template <typename Layout>
VELLARO_WIDE const char* cut_wide(std::string_view text, char separator, std::vector<Tick>& ticks) {
    const char* p = text.data();
    const char* const end = p + text.size();
    for (;;) {
        const WideStop stop = cut_usual_lines<Layout>(p, end, separator, ticks);
        if (!stop.other_form) return stop.p;
        ticks.push_back(Layout::cut_other(between(stop.p, stop.p + stop.length), separator));
        p = after_line(stop.p, stop.length);
    }
}

#endif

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

void cut_lines(std::uint8_t code, std::string_view text, char separator, std::vector<Tick>& ticks) {
    const bool quoted = code == layout::quoted;
#if VELLARO_HAS_WIDE_LINES
    // The wide cut reads numbers eight bytes at a time, as short_decimal does.
    if ((separator == ',' || separator == '.') && wide_lines_supported()) {
        const char* const end = text.data() + text.size();
        const char* const left = quoted ? cut_wide<WideQuoted>(text, separator, ticks)
                                        : cut_wide<WideTabbed>(text, separator, ticks);
        text = between(left, end);
    }
#endif
    if (quoted) {
        cut_each_line<cut_quoted_at>(text, ',', separator, ticks);
    } else {
        cut_each_line<cut_tabbed_at>(text, '\t', separator, ticks);
    }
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
