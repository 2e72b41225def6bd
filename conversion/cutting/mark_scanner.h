#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#elif defined(__wasm_simd128__)
#include <wasm_simd128.h>
#endif

namespace vellaro {

// The marks and CRs of a text, one after the other. The text is tested 64 bytes at a time
// into masks of their places, so that each next one costs a few bit operations rather than
// a byte-by-byte search that waits on the previous one.
class MarkScanner {
  public:
    struct Stop {
        const char* at;  // a mark or a CR, or the end of the text
        bool line_end;   // a CR or the end of the text
    };

    MarkScanner(std::string_view text, char mark) noexcept
        : end_(text.data() + text.size()), mark_(mark) {
        load(text.data());
    }

    Stop next() noexcept {
        while (stops_ == 0) [[unlikely]] {
                if (end_ - chunk_ <= 64) return {end_, true};
                load(chunk_ + 64);
            }
        int i = std::countr_zero(stops_);
        stops_ &= stops_ - 1;
        return {chunk_ + i, ((crs_ >> i) & 1) != 0};
    }

  private:
    // Makes the 64 bytes from at the current chunk; bytes past the end of the text read as
    // NUL, which is neither a mark nor a CR.
    void load(const char* at) noexcept {
        chunk_ = at;
        if (end_ - at >= 64) {
            find(at);
        } else {
            char tail[64] = {};
            if (end_ != at) std::memcpy(tail, at, static_cast<std::size_t>(end_ - at));
            find(tail);
        }
    }

    void find(const char* bytes) noexcept {
        std::uint64_t marks = 0;
        crs_ = 0;
#if defined(__SSE2__)
        const __m128i mark = _mm_set1_epi8(mark_);
        const __m128i cr = _mm_set1_epi8('\r');
        for (int i = 0; i < 4; ++i) {
            __m128i part = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + 16 * i));
            marks |= bits(_mm_cmpeq_epi8(part, mark)) << (16 * i);
            crs_ |= bits(_mm_cmpeq_epi8(part, cr)) << (16 * i);
        }
#elif defined(__wasm_simd128__)
        const v128_t mark = wasm_i8x16_splat(mark_);
        const v128_t cr = wasm_i8x16_splat('\r');
        for (int i = 0; i < 4; ++i) {
            v128_t part = wasm_v128_load(bytes + 16 * i);
            marks |= std::uint64_t{wasm_i8x16_bitmask(wasm_i8x16_eq(part, mark))} << (16 * i);
            crs_ |= std::uint64_t{wasm_i8x16_bitmask(wasm_i8x16_eq(part, cr))} << (16 * i);
        }
#else
        for (int i = 0; i < 64; ++i) {
            if (bytes[i] == mark_) marks |= std::uint64_t{1} << i;
            if (bytes[i] == '\r') crs_ |= std::uint64_t{1} << i;
        }
#endif
        stops_ = marks | crs_;
    }

#if defined(__SSE2__)
    static std::uint64_t bits(__m128i matches) noexcept {
        return static_cast<unsigned>(_mm_movemask_epi8(matches));
    }
#endif

    const char* const end_;
    const char mark_;
    const char* chunk_;
    std::uint64_t stops_;  // places of marks and CRs in the chunk not yet given
    std::uint64_t crs_;    // places of CRs in the chunk
};

}  // namespace vellaro
