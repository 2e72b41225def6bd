#include "odd_lines.h"

#include <algorithm>
#include <cstring>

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
// quoted line, a comma without a quote on each side, as the commas around a quoted price
// have. A block's text starts where a line does, never at the LF of a CR LF.
bool odd_byte(std::string_view text, std::size_t i, bool quoted) noexcept {
    const char before = i > 0 ? text[i - 1] : '\0';
    if (text[i] == '\n') return before != '\r';
    if (!quoted || text[i] != ',') return false;
    const char after = i + 1 < text.size() ? text[i + 1] : '\0';
    return before != '"' || after != '"';
}

bool odd_bytes_between(std::string_view text, std::size_t from, std::size_t to,
                       bool quoted) noexcept {
    for (std::size_t i = from; i < to; ++i) {
        if (odd_byte(text, i, quoted)) return true;
    }
    return false;
}

// The bytes i to i + 32 are read from each step's i, with the one before: `done` is where the
// steps end, the rest being left to odd_byte.
#if VELLARO_HAS_WIDE_LINES
template <bool quoted>
VELLARO_WIDE bool wide_odd_bytes(std::string_view text, std::size_t& done) noexcept {
    const char* const p = text.data();
    const __m256i lf = _mm256_set1_epi8('\n');
    const __m256i cr = _mm256_set1_epi8('\r');
    const __m256i comma = _mm256_set1_epi8(',');
    const __m256i quote = _mm256_set1_epi8('"');
    std::size_t i = 1;
    for (; i + 33 <= text.size(); i += 32) {
        const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i));
        const __m256i before = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i - 1));
        __m256i odd =
            _mm256_andnot_si256(_mm256_cmpeq_epi8(before, cr), _mm256_cmpeq_epi8(bytes, lf));
        if constexpr (quoted) {
            const __m256i after = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i + 1));
            const __m256i quoted_around =
                _mm256_and_si256(_mm256_cmpeq_epi8(before, quote), _mm256_cmpeq_epi8(after, quote));
            odd = _mm256_or_si256(
                odd, _mm256_andnot_si256(quoted_around, _mm256_cmpeq_epi8(bytes, comma)));
        }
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
template <bool quoted>
bool narrow_odd_bytes(std::string_view text, std::size_t& done) noexcept {
    const char* const p = text.data();
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i comma = _mm_set1_epi8(',');
    const __m128i quote = _mm_set1_epi8('"');
    std::size_t i = 1;
    for (; i + 17 <= text.size(); i += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        const __m128i before = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i - 1));
        __m128i odd = _mm_andnot_si128(_mm_cmpeq_epi8(before, cr), _mm_cmpeq_epi8(bytes, lf));
        if constexpr (quoted) {
            const __m128i after = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i + 1));
            const __m128i quoted_around =
                _mm_and_si128(_mm_cmpeq_epi8(before, quote), _mm_cmpeq_epi8(after, quote));
            odd = _mm_or_si128(odd, _mm_andnot_si128(quoted_around, _mm_cmpeq_epi8(bytes, comma)));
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

// Whether some byte of text is an odd_byte: the bytes looked at many at once where the
// processor can.
template <bool quoted>
bool may_hold_odd_bytes(std::string_view text) noexcept {
    if (text.empty()) return false;
    if (odd_byte(text, 0, quoted)) return true;
    std::size_t done = 1;
#if VELLARO_HAS_WIDE_LINES
    if (wide_lines_supported()) {
        if (wide_odd_bytes<quoted>(text, done)) return true;
    } else
#endif
    {
#if defined(__SSE2__)
        if (narrow_odd_bytes<quoted>(text, done)) return true;
#endif
    }
    return odd_bytes_between(text, done, text.size(), quoted);
}

// Ticks whose price or time may have been read from no digit: both then are 0.
bool may_hold_odd_ticks(std::span<const Tick> ticks) noexcept {
    for (const Tick& tick : ticks) {
        if ((tick.price == 0) | (tick.time == 0)) [[unlikely]] {
            return true;
        }
    }
    return false;
}

bool holds_digit(std::string_view text) noexcept {
    return std::any_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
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

// A price field is quoted when a quote starts it and another ends it; one shorter than two
// bytes leaves no price to read and fails.
bool unquoted(std::string_view quoted_price) noexcept {
    return quoted_price.size() >= 2 && (quoted_price.front() != '"' || quoted_price.back() != '"');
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
    if (tick.time == 0 && !holds_digit(texts.hour) && !holds_digit(texts.minute)) {
        odd.time_without_digits.note(i);
    }
}

}  // namespace

OddLines odd_lines_of(std::span<const Tick> ticks, std::string_view text, LayoutFamily family) {
    OddLines odd;
    if (ticks.empty()) return odd;
    const bool may_be_odd = may_hold_odd_ticks(ticks) ||
                            (family == LayoutFamily::quoted ? may_hold_odd_bytes<true>(text)
                                                            : may_hold_odd_bytes<false>(text));
    if (!may_be_odd) return odd;
    LineCursor lines(text);
    std::string_view line;
    for (std::size_t i = 0; i < ticks.size() && lines.next(line); ++i) {
        look_at_line(odd, i, line, ticks[i], family);
    }
    return odd;
}

}  // namespace vellaro
