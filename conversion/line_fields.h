#pragma once

// What both layout families cut their lines with: fields of text, and the hour, minute and
// day time of a tick.

#include <array>
#include <cstdint>
#include <string_view>

#include "day_time.h"
#include "numbers.h"

namespace vellaro {

// Day times of every valid hour and minute, filled by encode_time itself.
inline const std::array<DayTime, 24 * 60> minute_times = [] {
    std::array<DayTime, 24 * 60> times;
    for (unsigned h = 0; h < 24; ++h) {
        for (unsigned m = 0; m < 60; ++m) times[h * 60 + m] = encode_time(h, m);
    }
    return times;
}();

// encode_time, from the table where it can; fails as encode_time does.
inline DayTime tick_time(std::uint16_t hour, std::uint16_t minute) {
    if (hour < 24 && minute < 60) return minute_times[hour * 60u + minute];
    return encode_time(hour, minute);
}

// Set on the thread that read an hour or minute not of two digits: a hint that the block it
// cut may hold a time not in its usual form, which the look at its odd lines takes and
// clears. Only this, the uncommon path, writes it; every kernel gets there for such a time.
inline thread_local bool unusual_time_read = false;

// parse_int_or_zero, with its commonest case, two digits, done in line.
inline std::uint16_t time_part(std::string_view text) noexcept {
    if (text.size() == 2 && unsigned(text[0] - '0') < 10 && unsigned(text[1] - '0') < 10) {
        return static_cast<std::uint16_t>((text[0] - '0') * 10 + (text[1] - '0'));
    }
    unusual_time_read = true;
    return parse_int_or_zero(text);
}

// Hour and minute from four bytes in memory order, two digits each, at once, with none of
// the integer parse's other forms to test for. A byte is a digit when, its '0' taken away,
// it has no high half, neither as it is nor with 6 added.
inline bool two_digit_pairs(std::uint32_t bytes, std::uint16_t& hour,
                            std::uint16_t& minute) noexcept {
    const std::uint32_t digits = bytes ^ 0x30303030;
    if (((digits | (digits + 0x06060606)) & 0xF0F0F0F0) != 0) return false;
    // Each pair, its first digit the lower byte, becomes its value in that byte.
    const std::uint32_t pairs = (digits * (1 + (10 << 8))) >> 8;
    hour = static_cast<std::uint16_t>(pairs & 0xFF);
    minute = static_cast<std::uint16_t>((pairs >> 16) & 0xFF);
    return true;
}

// Characters [first, first + count) of text, as far as it has them.
inline std::string_view text_part(std::string_view text, std::size_t first,
                                  std::size_t count) noexcept {
    if (first >= text.size()) return {};
    return text.substr(first, count);
}

// The text before the first `mark`, which the line then loses with the mark. With no mark
// the field is empty and the line is kept whole.
inline std::string_view take_field(std::string_view& line, char mark) noexcept {
    const std::size_t at = line.find(mark);
    if (at == std::string_view::npos) return {};
    const std::string_view field = line.substr(0, at);
    line.remove_prefix(at + 1);
    return field;
}

inline std::string_view between(const char* first, const char* end) noexcept {
    return {first, static_cast<std::size_t>(end - first)};
}

}  // namespace vellaro
