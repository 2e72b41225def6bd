#include "odd_lines.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>

#include "cutting/wide_lines.h"
#include "line_blocks.h"
#include "quoted_layout.h"
#include "tabbed_layout.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vellaro {
namespace {

// A byte of text that may make its line odd: a LF that no CR comes right before, or, in a
// quoted line, a comma that no quote comes right before, as one does the comma that ends a
// quoted price. A block's text starts where a line does, never at the LF of a CR LF.
bool odd_byte(std::string_view text, std::size_t i, bool quoted) noexcept {
    const char before = i > 0 ? text[i - 1] : '\0';
    if (text[i] == '\n') return before != '\r';
    return quoted && text[i] == ',' && before != '"';
}

bool odd_bytes_between(std::string_view text, std::size_t from, std::size_t to,
                       bool quoted) noexcept {
    for (std::size_t i = from; i < to; ++i) {
        if (odd_byte(text, i, quoted)) return true;
    }
    return false;
}

// The odd bytes among the 32 from `at`, from them and the bytes before them.
#if VELLARO_HAS_WIDE_LINES
template <bool quoted>
VELLARO_WIDE [[gnu::always_inline]] inline __m256i wide_odd_bytes_at(const char* at) noexcept {
    const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
    const __m256i before = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at - 1));
    const __m256i odd = _mm256_andnot_si256(_mm256_cmpeq_epi8(before, _mm256_set1_epi8('\r')),
                                            _mm256_cmpeq_epi8(bytes, _mm256_set1_epi8('\n')));
    if constexpr (!quoted) return odd;
    const __m256i bare_comma = _mm256_andnot_si256(_mm256_cmpeq_epi8(before, _mm256_set1_epi8('"')),
                                                   _mm256_cmpeq_epi8(bytes, _mm256_set1_epi8(',')));
    return _mm256_or_si256(odd, bare_comma);
}

// Whether bytes 1 to `done` of text hold an odd one, 64 at a time; `done` is where the steps
// end, the rest being left to odd_byte.
template <bool quoted>
VELLARO_WIDE bool wide_odd_bytes(std::string_view text, std::size_t& done) noexcept {
    const char* const p = text.data();
    std::size_t i = 1;
    for (; i + 64 <= text.size(); i += 64) {
        const __m256i odd = _mm256_or_si256(wide_odd_bytes_at<quoted>(p + i),
                                            wide_odd_bytes_at<quoted>(p + i + 32));
        if (!_mm256_testz_si256(odd, odd)) [[unlikely]] {
            done = i;
            return true;
        }
    }
    done = i;
    return false;
}
#endif

#if defined(__SSE2__)
// The same, 16 at a time, for processors without AVX2.
template <bool quoted>
bool narrow_odd_bytes(std::string_view text, std::size_t& done) noexcept {
    const char* const p = text.data();
    std::size_t i = 1;
    for (; i + 16 <= text.size(); i += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        const __m128i before = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i - 1));
        __m128i odd = _mm_andnot_si128(_mm_cmpeq_epi8(before, _mm_set1_epi8('\r')),
                                       _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\n')));
        if constexpr (quoted) {
            odd = _mm_or_si128(odd, _mm_andnot_si128(_mm_cmpeq_epi8(before, _mm_set1_epi8('"')),
                                                     _mm_cmpeq_epi8(bytes, _mm_set1_epi8(','))));
        }
        if (_mm_movemask_epi8(odd) != 0) [[unlikely]] {
            done = i;
            return true;
        }
    }
    done = i;
    return false;
}
#endif

template <bool quoted>
bool odd_bytes_in(std::string_view text, ByteSteps steps) noexcept {
    if (text.empty()) return false;
    if (odd_byte(text, 0, quoted)) return true;
    std::size_t done = 1;
#if VELLARO_HAS_WIDE_LINES
    if (steps == ByteSteps::best && wide_lines_supported()) {
        if (wide_odd_bytes<quoted>(text, done)) return true;
        steps = ByteSteps::single;
    }
#endif
#if defined(__SSE2__)
    if (steps != ByteSteps::single && narrow_odd_bytes<quoted>(text, done)) return true;
#endif
    return odd_bytes_between(text, done, text.size(), quoted);
}

// Whether a tick's price or time may have been read from no digit: both are then 0. A time
// of 0 is the first tick's or one earlier than the tick before, unless the tick before has
// it too; a price's bits are those of 0 but for the sign.
bool may_hold_odd_ticks(std::span<const Tick> ticks, bool times_go_back) noexcept {
    if (times_go_back || ticks.front().time == 0) return true;
    std::uint64_t below_one = 0;  // its top bit set by a zero price only
    for (const Tick& tick : ticks) {
        std::uint64_t bits;
        std::memcpy(&bits, &tick.price, sizeof bits);
        below_one |= (bits & ~(std::uint64_t{1} << 63)) - 1;
    }
    return (below_one >> 63) != 0;
}

bool holds_digit(std::string_view text) noexcept {
    return std::any_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool two_digits(std::string_view text) noexcept {
    return text.size() == 2 && holds_digit(text.substr(0, 1)) && holds_digit(text.substr(1));
}

// A number's text before its exponent.
std::string_view before_exponent(std::string_view number) noexcept {
    return number.substr(0, number.find_first_of("Ee"));
}

// The texts a line's price, hour and minute were read from, as the layout takes them.
struct ReadTexts {
    std::string_view price, hour, minute;
};

ReadTexts texts_of_quoted(const quoted::Fields& fields) noexcept {
    return {quoted::price_text(fields.quoted_price), text_part(fields.stamp, quoted::hour_at, 2),
            text_part(fields.stamp, quoted::minute_at, 2)};
}

ReadTexts texts_of_tabbed(const tabbed::Fields& fields) noexcept {
    return {fields.price, text_part(fields.time, 0, 2), text_part(fields.time, 2, 2)};
}

// A price field whose last byte is no quote: its price is read without that byte, as when
// the field has no quotes, or when a decimal comma ends it. One shorter than two bytes leaves
// no price to read and fails.
bool unquoted(std::string_view quoted_price) noexcept {
    return quoted_price.size() >= 2 && quoted_price.back() != '"';
}

void look_at_line(OddLines& odd, std::size_t i, std::string_view line, const Tick& tick,
                  LayoutFamily family) {
    if (line.find('\n') != std::string_view::npos) odd.lone_lf.note(i);
    ReadTexts texts;
    if (family == LayoutFamily::quoted) {
        const quoted::Fields fields = quoted::take_fields(line);
        if (unquoted(fields.quoted_price)) odd.unquoted_price.note(i);
        texts = texts_of_quoted(fields);
    } else {
        texts = texts_of_tabbed(tabbed::take_fields(line));
    }
    if (tick.price == 0 && !holds_digit(before_exponent(texts.price))) {
        odd.price_without_digits.note(i);
    }
    const bool hour_digits = holds_digit(texts.hour), minute_digits = holds_digit(texts.minute);
    if (tick.time == 0 && !hour_digits && !minute_digits) {
        odd.time_without_digits.note(i);
    } else if ((hour_digits || minute_digits) &&
               !(two_digits(texts.hour) && two_digits(texts.minute))) {
        odd.time_not_in_form.note(i);
    }
}

}  // namespace

bool may_hold_odd_bytes(std::string_view text, bool quoted, ByteSteps steps) noexcept {
    return quoted ? odd_bytes_in<true>(text, steps) : odd_bytes_in<false>(text, steps);
}

OddLines odd_lines_of(std::span<const Tick> ticks, std::string_view text, LayoutFamily family,
                      bool times_go_back) {
    OddLines odd;
    const bool time_read_unusually = std::exchange(unusual_time_read, false);
    if (ticks.empty()) return odd;
    const bool may_be_odd = time_read_unusually || may_hold_odd_ticks(ticks, times_go_back) ||
                            may_hold_odd_bytes(text, family == LayoutFamily::quoted);
    if (!may_be_odd) return odd;
    LineCursor lines(text);
    std::string_view line;
    for (std::size_t i = 0; i < ticks.size() && lines.next(line); ++i) {
        look_at_line(odd, i, line, ticks[i], family);
    }
    return odd;
}

}  // namespace vellaro
