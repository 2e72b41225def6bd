/*
 * Points the process's standard input at a file for an object's lifetime, by swapping the standard
 * handle on Windows and descriptor 0 elsewhere. The constructor keeps the old input before
 * replacing it and the destructor puts it back, so nested objects must end in reverse order. A
 * constructor that fails throws std::runtime_error.
 */
#include "standard_input.h"

#include <stdexcept>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <filesystem>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace vellaro::testing {

#ifdef _WIN32
StandardInputFrom::StandardInputFrom(const std::string& path, long long offset)
    : saved_(::GetStdHandle(STD_INPUT_HANDLE)) {
    file_ = ::CreateFileW(std::filesystem::path(path).c_str(), GENERIC_READ, FILE_SHARE_READ,
                          nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file_ == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot open " + path);
    LARGE_INTEGER at;
    at.QuadPart = offset;
    if (!::SetFilePointerEx(file_, at, nullptr, FILE_BEGIN) ||
        !::SetStdHandle(STD_INPUT_HANDLE, file_)) {
        ::CloseHandle(file_);
        throw std::runtime_error("cannot make " + path + " the standard input");
    }
}

StandardInputFrom::~StandardInputFrom() {
    ::SetStdHandle(STD_INPUT_HANDLE, saved_);
    ::CloseHandle(file_);
}
#else
// A process may start without a standard input: then none is put back.
StandardInputFrom::StandardInputFrom(const std::string& path, long long offset)
    : saved_(::fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 3)) {
    const int file = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    const bool moved = file >= 0 && ::lseek(file, static_cast<off_t>(offset), SEEK_SET) == offset &&
                       ::dup2(file, STDIN_FILENO) == STDIN_FILENO;
    // In a process that started without a standard input, open can return 0 itself; closing it
    // would then undo the move.
    if (file > STDIN_FILENO) ::close(file);
    if (!moved) {
        // No destructor runs after a throw from here, so the duplicate is closed by hand.
        if (saved_ >= 0) ::close(saved_);
        throw std::runtime_error("cannot make " + path + " the standard input");
    }
}

StandardInputFrom::~StandardInputFrom() {
    if (saved_ < 0) {
        ::close(STDIN_FILENO);
        return;
    }
    ::dup2(saved_, STDIN_FILENO);
    ::close(saved_);
}
#endif

}  // namespace vellaro::testing
