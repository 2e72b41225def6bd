/*
 * Converts text between UTF-8 and UTF-16 through the Windows API, calling it once to measure and
 * again to fill a string of that size.
 */
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include "vellaro/wide_text.h"

namespace vellaro {
namespace {

bool convert(std::string_view utf8, std::wstring& wide, DWORD flags) {
    wide.clear();
    // The API fails on a size of zero, so empty text succeeds here instead.
    if (utf8.empty()) return true;
    const int size = static_cast<int>(utf8.size());
    const int length = ::MultiByteToWideChar(CP_UTF8, flags, utf8.data(), size, nullptr, 0);
    if (length == 0) return false;
    wide.resize(static_cast<std::size_t>(length));
    ::MultiByteToWideChar(CP_UTF8, flags, utf8.data(), size, wide.data(), length);
    return true;
}

}  // namespace

// Invalid UTF-8 makes the measuring call return 0: the result is false and `wide` is left empty.
bool to_wide(std::string_view utf8, std::wstring& wide) {
    return convert(utf8, wide, MB_ERR_INVALID_CHARS);
}

std::wstring to_wide(std::string_view utf8) {
    std::wstring wide;
    // Without the flag, invalid bytes become U+FFFD rather than a failure.
    convert(utf8, wide, 0);
    return wide;
}

std::string to_utf8(std::wstring_view wide) {
    if (wide.empty()) return {};
    const int size = static_cast<int>(wide.size());
    const int length =
        ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<std::size_t>(length), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, utf8.data(), length, nullptr, nullptr);
    return utf8;
}

}  // namespace vellaro
