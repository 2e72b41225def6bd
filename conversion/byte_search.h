#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

namespace vellaro {

namespace byte_search {
constexpr std::uint64_t ones = 0x0101010101010101;

// The high bit set in the first zero byte of x (and maybe in later ones), never before it.
constexpr std::uint64_t zero_bytes(std::uint64_t x) noexcept {
    return (x - ones) & ~x & 0x8080808080808080;
}
}  // namespace byte_search

// The first c in [p, end), or end. Fields and lines are mostly short, where testing eight
// bytes at a time beats a library call; past a few words the library search takes over.
inline const char* find_byte(const char* p, const char* end, char c) noexcept {
    if constexpr (std::endian::native == std::endian::little) {
        const std::uint64_t pattern = byte_search::ones * static_cast<unsigned char>(c);
        for (int words = 0; end - p >= 8 && words < 4; ++words, p += 8) {
            std::uint64_t bytes;
            std::memcpy(&bytes, p, 8);
            std::uint64_t found = byte_search::zero_bytes(bytes ^ pattern);
            if (found != 0) return p + std::countr_zero(found) / 8;
        }
    }
    if (end - p >= 8) {
        const void* found = std::memchr(p, c, static_cast<std::size_t>(end - p));
        return found != nullptr ? static_cast<const char*>(found) : end;
    }
    while (p != end && *p != c) ++p;
    return p;
}

}  // namespace vellaro
