#pragma once

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <utility>

namespace vellaro::testing {

// Owns a Windows handle: closed when this goes.
class Handle {
  public:
    Handle() = default;
    explicit Handle(HANDLE handle) : handle_(handle) {}
    Handle(Handle&& other) noexcept : handle_(other.release()) {}
    Handle& operator=(Handle&& other) noexcept {
        std::swap(handle_, other.handle_);
        return *this;
    }
    ~Handle() {
        if (*this) ::CloseHandle(handle_);
    }

    HANDLE get() const { return handle_; }
    HANDLE release() { return std::exchange(handle_, INVALID_HANDLE_VALUE); }
    explicit operator bool() const { return handle_ != INVALID_HANDLE_VALUE && handle_ != nullptr; }

  private:
    HANDLE handle_ = INVALID_HANDLE_VALUE;
};

// Opens an existing file with that access and sharing, as another program holding it
// would; an empty handle when the system refuses, with its code in `error`.
Handle open_existing(const std::filesystem::path& path, DWORD access, DWORD share,
                     DWORD* error = nullptr);

// The whole file, by a name that may hold any character (a narrow name is in the ANSI
// code page, which has few of them).
std::string read_path(const std::filesystem::path& path);
void write_path(const std::filesystem::path& path, std::string_view bytes);

}  // namespace vellaro::testing
