#pragma once

// Cutting aids for x86 processors with 256-bit integer compares (AVX2, with BMI and
// POPCNT): a short line's marks from one look at its 64 bytes, and two short decimals
// read at once. Code that uses them is compiled for those processors with VELLARO_WIDE and
// run only where wide_lines_supported() says the processor has them.

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

#if (defined(__x86_64__) || defined(__i386__)) && defined(__GNUC__)
#define VELLARO_HAS_WIDE_LINES 1
#include <immintrin.h>
#define VELLARO_WIDE [[gnu::target("avx2,bmi,bmi2,popcnt")]]
#else
#define VELLARO_HAS_WIDE_LINES 0
#endif

namespace vellaro {

#if VELLARO_HAS_WIDE_LINES

// Whether this processor has the instructions VELLARO_WIDE code uses; asked of it once.
inline bool wide_lines_supported() noexcept {
    static const bool supported = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") &&
                                  __builtin_cpu_supports("bmi2") &&
                                  __builtin_cpu_supports("popcnt");
    return supported;
}

// Steps on 64-bit masks, in the 64-bit BMI instructions where there are such, spelt out for
// the 32-bit program, which has none.
VELLARO_WIDE inline unsigned first_bit(std::uint64_t bits) noexcept {  // bits is not 0
#if defined(__x86_64__)
    return static_cast<unsigned>(_tzcnt_u64(bits));
#else
    return static_cast<unsigned>(__builtin_ctzll(bits));
#endif
}

VELLARO_WIDE inline std::uint64_t without_first_bit(std::uint64_t bits) noexcept {
    return bits & (bits - 1);
}

// The bits below bit `count`, 0 to 64.
VELLARO_WIDE inline std::uint64_t bits_below(std::uint64_t bits, unsigned count) noexcept {
#if defined(__x86_64__)
    return _bzhi_u64(bits, count);
#else
    return count >= 64 ? bits : bits & ((std::uint64_t{1} << count) - 1);
#endif
}

// Bit i of each mask stands for byte i of the 64 bytes looked at.
struct LineLook {
    std::uint64_t marks;
    std::uint64_t crs;
};

// The marks and CRs among the 64 bytes from at, which must all be readable.
VELLARO_WIDE inline LineLook look_at_line(const char* at, char mark) noexcept {
    const __m256i marks = _mm256_set1_epi8(mark);
    const __m256i crs = _mm256_set1_epi8('\r');
    const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
    const __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + 32));
    // A lambda would not be compiled for the wide instructions: the masks are spelt out.
    const auto low_marks =
        static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(low, marks)));
    const auto high_marks =
        static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(high, marks)));
    const auto low_crs =
        static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(low, crs)));
    const auto high_crs =
        static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(high, crs)));
    return {low_marks | std::uint64_t{high_marks} << 32, low_crs | std::uint64_t{high_crs} << 32};
}

namespace wide_detail {

// For a text of `size` bytes with its separator at `separator_at` (8 for none): the byte
// shuffle that puts its digits, in order and without the separator, at the end of eight
// places, with zeros (control bytes with the high bit set) in front.
constexpr std::array<std::uint8_t, 8> digit_places(unsigned size, unsigned separator_at) {
    std::array<std::uint8_t, 8> places{};
    const unsigned digits = separator_at < size ? size - 1 : size;
    for (unsigned j = 0; j < 8; ++j) {
        if (j < 8 - digits) {
            places[j] = 0x80;
        } else {
            const unsigned k = j - (8 - digits);
            places[j] = static_cast<std::uint8_t>(k < separator_at ? k : k + 1);
        }
    }
    return places;
}

// digit_places for every size 0 to 8 and separator place 0 to 8, at [size * 9 + place].
inline constexpr auto digit_shuffles = [] {
    std::array<std::uint64_t, 81> shuffles{};
    for (unsigned size = 0; size <= 8; ++size) {
        for (unsigned at = 0; at <= 8; ++at) {
            const auto places = digit_places(size, at);
            std::uint64_t word = 0;
            for (unsigned j = 0; j < 8; ++j) word |= std::uint64_t{places[j]} << (8 * j);
            shuffles[size * 9 + at] = word;
        }
    }
    return shuffles;
}();

// What the digits of such a text are divided by: ten to the power of its fraction digits,
// 1 for none, at the same place.
inline constexpr auto fraction_divisors = [] {
    std::array<double, 81> divisors{};
    for (unsigned size = 0; size <= 8; ++size) {
        for (unsigned at = 0; at <= 8; ++at) {
            double divisor = 1;
            for (unsigned k = at + 1; k < size; ++k) divisor *= 10;  // exact up to 1e7
            divisors[size * 9 + at] = divisor;
        }
    }
    return divisors;
}();

}  // namespace wide_detail

// What reading short decimals with a separator takes, made once before a loop of reads.
// The empty asm hides the vectors' values from the compiler, which then holds them in
// registers through the loop where it would otherwise build them anew at each read.
struct ShortDecimalConstants {
    char separator;
    __m128i separators;
    __m128i zeros;
    __m128i nines;
    // What pairs, fours and eights of digits are weighed by. Left to the compiler, each was
    // loaded anew at each read, where hidden it is read by the instruction that weighs.
    __m128i pair_weights;
    __m128i four_weights;
    __m128i eight_weights;
};

VELLARO_WIDE inline ShortDecimalConstants short_decimal_constants(char separator) noexcept {
    ShortDecimalConstants constants{separator,
                                    _mm_set1_epi8(separator),
                                    _mm_set1_epi8('0'),
                                    _mm_set1_epi8(9),
                                    _mm_set1_epi16(0x010A),
                                    _mm_set1_epi32(0x00010064),
                                    _mm_set1_epi32(0x00012710)};
    asm("" : "+x"(constants.separators), "+x"(constants.zeros), "+x"(constants.nines));
    asm(""
        : "+x"(constants.pair_weights), "+x"(constants.four_weights),
          "+x"(constants.eight_weights));
    return constants;
}

// Two values as the quotients of a division not yet done: its result is a long wait after
// the texts are read, and a loop that divides one line later need not wait for it.
struct Quotients {
    __m128d dividends;
    __m128d divisors;

    // Zeros, divided by ones.
    VELLARO_WIDE static Quotients none() noexcept { return {_mm_setzero_pd(), _mm_set1_pd(1)}; }

    VELLARO_WIDE void store(double* values) const noexcept {
        _mm_storeu_pd(values, _mm_div_pd(dividends, divisors));
    }
};

// The values of the digits that `shuffle` places from two texts of 8 bytes, in the 32-bit
// lanes 0 and 1 of `eights`: false if any byte placed is no digit.
VELLARO_WIDE inline bool digit_values(__m128i texts, __m128i shuffle,
                                      const ShortDecimalConstants& constants,
                                      __m128i& eights) noexcept {
    const __m128i digits = _mm_shuffle_epi8(_mm_sub_epi8(texts, constants.zeros), shuffle);
    // Any byte above 9 was no digit.
    const __m128i above_nine = _mm_subs_epu8(digits, constants.nines);
    if (!_mm_testz_si128(above_nine, above_nine)) return false;
    // Pairs, fours and the eight of each text combined, the first digit the most significant.
    const __m128i pairs = _mm_maddubs_epi16(digits, constants.pair_weights);
    const __m128i fours = _mm_madd_epi16(pairs, constants.four_weights);
    eights = _mm_madd_epi16(_mm_packus_epi32(fours, fours), constants.eight_weights);
    return true;
}

// short_decimal of two texts at once: both of 1 to 8 bytes, each read from 8 bytes that may
// all be read, with ',' or '.' as the separator. False, with nothing set, unless both are
// in the plain form; otherwise the quotients are the values short_decimal gives.
VELLARO_WIDE inline bool two_short_decimals(const char* first, std::size_t first_size,
                                            const char* second, std::size_t second_size,
                                            const ShortDecimalConstants& constants,
                                            Quotients& values) noexcept {
    using namespace wide_detail;
    if (((first_size - 1) | (second_size - 1)) >= 8) return false;  // either not 1 to 8
    std::uint64_t first_bytes, second_bytes;
    std::memcpy(&first_bytes, first, 8);
    std::memcpy(&second_bytes, second, 8);
    const __m128i text =
        _mm_set_epi64x(static_cast<long long>(second_bytes), static_cast<long long>(first_bytes));
    // Each text's first separator is left out of its digits; a second one stays among them,
    // where it is no digit.
    const unsigned separators =
        static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(text, constants.separators)));
    const unsigned first_separators = _bzhi_u32(separators, static_cast<unsigned>(first_size));
    const unsigned second_separators =
        _bzhi_u32(separators >> 8, static_cast<unsigned>(second_size));
    // Each text's place of the separator, 8 for none.
    const unsigned first_at = _tzcnt_u32(first_separators | 0x100);
    const unsigned second_at = _tzcnt_u32(second_separators | 0x100);
    const std::size_t first_form = first_size * 9 + first_at;
    const std::size_t second_form = second_size * 9 + second_at;
    const __m128i shuffle =
        _mm_add_epi8(_mm_set_epi64x(static_cast<long long>(digit_shuffles[second_form]),
                                    static_cast<long long>(digit_shuffles[first_form])),
                     _mm_set_epi64x(0x0808080808080808, 0));
    __m128i eights;
    if (!digit_values(text, shuffle, constants, eights)) return false;
    // Both to be divided at once; a text without fraction digits is divided by 1, which is exact.
    values.dividends = _mm_cvtepi32_pd(eights);
    values.divisors = _mm_set_pd(fraction_divisors[second_form], fraction_divisors[first_form]);
    return true;
}

// short_decimal of one text of 1 to 8 bytes, read as two_short_decimals reads the first of
// its two: false, with nothing set, unless it is in the plain form; otherwise its digits as
// the dividend and ten to the power of its fraction digits as the divisor.
VELLARO_WIDE inline bool one_short_decimal(const char* text, std::size_t size,
                                           const ShortDecimalConstants& constants, double& dividend,
                                           double& divisor) noexcept {
    using namespace wide_detail;
    if (size - 1 >= 8) return false;  // not 1 to 8
    // Eight bytes, the upper eight zero: in the 32-bit program too.
    const __m128i chars = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(text));
    const unsigned separators = _bzhi_u32(
        static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(chars, constants.separators))),
        static_cast<unsigned>(size));
    const std::size_t form = size * 9 + _tzcnt_u32(separators | 0x100);
    // The upper eight places are left empty, as no digit's.
    const __m128i shuffle = _mm_set_epi64x(static_cast<long long>(0x8080808080808080),
                                           static_cast<long long>(digit_shuffles[form]));
    __m128i eights;
    if (!digit_values(chars, shuffle, constants, eights)) return false;
    dividend = static_cast<double>(_mm_cvtsi128_si32(eights));
    divisor = fraction_divisors[form];
    return true;
}

// The same for a single read, the values divided: values[0] and values[1].
VELLARO_WIDE inline bool two_short_decimals(const char* first, std::size_t first_size,
                                            const char* second, std::size_t second_size,
                                            char separator, double* values) noexcept {
    Quotients quotients;
    if (!two_short_decimals(first, first_size, second, second_size,
                            short_decimal_constants(separator), quotients)) {
        return false;
    }
    quotients.store(values);
    return true;
}

#else

inline bool wide_lines_supported() noexcept {
    return false;
}

#endif

}  // namespace vellaro
