#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>

#include "file_access.h"
#include "unfinished_outputs.h"
#include "vellaro/failure.h"
#include "vellaro/wide_text.h"

namespace vellaro {
namespace {

[[noreturn]] void throw_last_error() {
    throw FileFailure(static_cast<int>(::GetLastError()));
}

std::wstring wide_name(std::string_view name) {
    std::wstring wide;
    if (!to_wide(name, wide)) throw_last_error();
    return wide;
}

// A handle of our own to the standard stream, so that closing it leaves the process's.
HANDLE duplicate_standard(DWORD which) {
    HANDLE standard = ::GetStdHandle(which);
    if (standard == INVALID_HANDLE_VALUE) throw_last_error();
    if (standard == nullptr) throw FileFailure(ERROR_INVALID_HANDLE);
    HANDLE copy = INVALID_HANDLE_VALUE;
    HANDLE process = ::GetCurrentProcess();
    if (!::DuplicateHandle(process, standard, process, &copy, 0, FALSE, DUPLICATE_SAME_ACCESS)) {
        throw_last_error();
    }
    return copy;
}

// Both files are shared for reading only: while open, a second writer is refused by the
// system itself, which is what keeps the output from truncating the open input.
HANDLE open_named(const std::string& name, DWORD access, DWORD disposition, DWORD flags) {
    HANDLE handle = ::CreateFileW(wide_name(name).c_str(), access, FILE_SHARE_READ, nullptr,
                                  disposition, flags, nullptr);
    if (handle == INVALID_HANDLE_VALUE) throw_last_error();
    return handle;
}

void close_handle(void*& handle) {
    if (handle == INVALID_HANDLE_VALUE) return;
    if (!::CloseHandle(std::exchange(handle, INVALID_HANDLE_VALUE))) throw_last_error();
}

// One call of ReadFile or WriteFile moves at most this much.
DWORD chunk(std::size_t size) {
    return static_cast<DWORD>(std::min<std::size_t>(size, 1u << 30));
}

}  // namespace

bool is_existing_file(const NamedFile& file) {
    if (file.standard_stream || file.name.empty()) return false;
    std::wstring name;
    if (!to_wide(file.name, name)) return false;
    DWORD attributes = ::GetFileAttributesW(name.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

InputFile::InputFile(InputFile&& other) noexcept
    : handle_(std::exchange(other.handle_, INVALID_HANDLE_VALUE)), disk_(other.disk_) {}

InputFile::~InputFile() {
    if (handle_ != INVALID_HANDLE_VALUE) ::CloseHandle(handle_);
}

// Not asked for here: blocks keep their usual size.
unsigned long long InputFile::size_when_opened() const noexcept {
    return 0;
}

// A folder is refused by CreateFileW itself with ERROR_ACCESS_DENIED. The standard input is
// read in turn even from a disk file: its position, where reading starts, is shared with
// whoever handed it over and need not be the file's start, from which offsets count.
InputFile InputFile::open(const NamedFile& file) {
    if (file.standard_stream) return InputFile(duplicate_standard(STD_INPUT_HANDLE), false);
    if (file.name.empty()) throw FileFailure(ERROR_FILE_NOT_FOUND);
    HANDLE handle = open_named(file.name, GENERIC_READ, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN);
    // A named pipe or a device (NUL, CON, COM1) has no offsets to read at.
    return InputFile(handle, ::GetFileType(handle) == FILE_TYPE_DISK);
}

std::size_t InputFile::read(char* data, std::size_t size) {
    DWORD count = 0;
    if (::ReadFile(handle_, data, chunk(size), &count, nullptr)) return count;
    // A pipe whose writer has gone is at its end.
    if (::GetLastError() == ERROR_BROKEN_PIPE) return 0;
    throw_last_error();
}

bool InputFile::reads_at_offsets() const noexcept {
    return disk_;
}

// The handle is synchronous: ReadFile reads at the OVERLAPPED's offset and leaves the file
// pointer after what it read, and the system runs one such call on the handle at a time.
// Nothing reads at the pointer once blocks are read at offsets. At or past the end, ReadFile
// given an offset fails with ERROR_HANDLE_EOF where a read at the pointer would give 0.
std::size_t InputFile::read_at(char* data, std::size_t size, unsigned long long offset) {
    std::size_t done = 0;
    while (done < size) {
        OVERLAPPED at{};
        at.Offset = static_cast<DWORD>(offset + done);
        at.OffsetHigh = static_cast<DWORD>((offset + done) >> 32);
        DWORD count = 0;
        if (!::ReadFile(handle_, data + done, chunk(size - done), &count, &at)) {
            if (::GetLastError() == ERROR_HANDLE_EOF) break;
            throw_last_error();
        }
        if (count == 0) break;
        done += count;
    }
    return done;
}

void InputFile::close() {
    close_handle(handle_);
}

OutputFile::OutputFile(OutputFile&& other) noexcept
    : handle_(std::exchange(other.handle_, INVALID_HANDLE_VALUE)),
      old_handle_(std::exchange(other.old_handle_, INVALID_HANDLE_VALUE)),
      unfinished_(std::move(other.unfinished_)),
      target_(std::move(other.target_)) {
    other.unfinished_.clear();
}

OutputFile::~OutputFile() {
    discard();
    if (handle_ != INVALID_HANDLE_VALUE) ::CloseHandle(handle_);
}

// The open input needs no check of its own here: its sharing refuses this writer with
// ERROR_SHARING_VIOLATION before anything is truncated.
OutputFile OutputFile::create(const NamedFile& file, const InputFile&) {
    OutputFile output;
    if (file.standard_stream) {
        output.handle_ = duplicate_standard(STD_OUTPUT_HANDLE);
        return output;
    }
    if (file.name.empty()) throw FileFailure(ERROR_PATH_NOT_FOUND);
    output.handle_ = open_named(file.name, GENERIC_WRITE, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL);
    return output;
}

std::string unfinished_name(const std::string& target) {
    return target + ".vellaro-incompleto";
}

// The replaced file is opened for writing and held while its replacement is written: its
// sharing refuses the open input, a read-only file and another run, as create() would.
OutputFile OutputFile::create_replacement(const NamedFile& file, const InputFile& input) {
    if (file.standard_stream || file.name.empty()) return create(file, input);
    const DWORD attributes = ::GetFileAttributesW(wide_name(file.name).c_str());
    const bool exists = attributes != INVALID_FILE_ATTRIBUTES;
    if (exists && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        return create(file, input);  // a folder, refused there
    }
    OutputFile output;
    output.target_ = file.name;
    if (exists) {
        output.old_handle_ = open_named(file.name, GENERIC_WRITE, OPEN_EXISTING, 0);
        if (::GetFileType(output.old_handle_) != FILE_TYPE_DISK) {
            std::swap(output.handle_, output.old_handle_);  // a device: written as it is
            return output;
        }
    }
    std::string unfinished = unfinished_name(file.name);
    note_unfinished(unfinished);
    const HANDLE handle = ::CreateFileW(wide_name(unfinished).c_str(), GENERIC_WRITE | DELETE,
                                        FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, CREATE_ALWAYS,
                                        FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD error = ::GetLastError();
        forget_unfinished(unfinished);
        throw FileFailure(static_cast<int>(error));
    }
    output.handle_ = handle;
    output.unfinished_ = std::move(unfinished);
    return output;
}

void OutputFile::write(const char* data, std::size_t size) {
    while (size > 0) {
        DWORD count = 0;
        if (!::WriteFile(handle_, data, chunk(size), &count, nullptr)) throw_last_error();
        if (count == 0) throw FileFailure(ERROR_WRITE_FAULT);
        data += count;
        size -= count;
    }
}

// The replaced file is let go first, since replacing a file needs it open by nobody.
void OutputFile::commit(bool to_disk) {
    if (unfinished_.empty()) return close();
    if (to_disk && !::FlushFileBuffers(handle_)) throw_last_error();
    close_handle(old_handle_);
    close_handle(handle_);
    if (!::MoveFileExW(wide_name(unfinished_).c_str(), wide_name(target_).c_str(),
                       MOVEFILE_REPLACE_EXISTING | (to_disk ? MOVEFILE_WRITE_THROUGH : 0))) {
        const DWORD error = ::GetLastError();
        discard();
        throw FileFailure(static_cast<int>(error));
    }
    forget_unfinished(unfinished_);
    unfinished_.clear();
}

void OutputFile::close() {
    discard();
    close_handle(handle_);
}

void OutputFile::discard() noexcept {
    if (old_handle_ != INVALID_HANDLE_VALUE)
        ::CloseHandle(std::exchange(old_handle_, INVALID_HANDLE_VALUE));
    if (unfinished_.empty()) return;
    if (handle_ != INVALID_HANDLE_VALUE)
        ::CloseHandle(std::exchange(handle_, INVALID_HANDLE_VALUE));
    std::wstring name;
    if (to_wide(unfinished_, name)) ::DeleteFileW(name.c_str());
    forget_unfinished(unfinished_);
    unfinished_.clear();
}

// Opened with FILE_SHARE_DELETE, a replacement being written is removed once the process's
// handles close.
void remove_file_now(const std::string& name) noexcept {
    std::wstring wide;
    if (to_wide(name, wide)) ::DeleteFileW(wide.c_str());
}

}  // namespace vellaro
