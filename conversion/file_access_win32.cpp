#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
// After windows.h, which they need.
#include <aclapi.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "file_access.h"
#include "unfinished_names.h"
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

unsigned long long InputFile::size_now() const noexcept {
    LARGE_INTEGER size{};
    if (!disk_ || !::GetFileSizeEx(handle_, &size) || size.QuadPart < 0) return 0;
    return static_cast<unsigned long long>(size.QuadPart);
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

namespace {

// The folder part of a name, with its separator, and the part after it.
std::size_t entry_start(const std::string& name) {
    const std::size_t separator = name.find_last_of("\\/:");
    return separator == std::string::npos ? 0 : separator + 1;
}

// Whether the file the handle is open on is owned by the user this process runs as.
bool owned_by_this_user(HANDLE file) {
    PSID owner = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (::GetSecurityInfo(file, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr,
                          nullptr, nullptr, &descriptor) != ERROR_SUCCESS) {
        return false;
    }
    bool same = false;
    HANDLE token = nullptr;
    if (::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token)) {
        alignas(TOKEN_USER) char buffer[sizeof(TOKEN_USER) + SECURITY_MAX_SID_SIZE];
        DWORD size = 0;
        if (::GetTokenInformation(token, TokenUser, buffer, sizeof buffer, &size)) {
            same = ::EqualSid(reinterpret_cast<TOKEN_USER*>(buffer)->User.Sid, owner) != FALSE;
        }
        ::CloseHandle(token);
    }
    ::LocalFree(descriptor);
    return same;
}

// A replacement left by a run of this user that was killed: one that no run has open (a
// run's own handle refuses this one's sharing) and that this user owns. It goes when closed.
void remove_if_stale(const std::wstring& name) {
    const HANDLE file =
        ::CreateFileW(name.c_str(), DELETE | READ_CONTROL, 0, nullptr, OPEN_EXISTING,
                      FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE) return;
    if (owned_by_this_user(file)) {
        FILE_DISPOSITION_INFO disposition{TRUE};
        ::SetFileInformationByHandle(file, FileDispositionInfo, &disposition, sizeof disposition);
    }
    ::CloseHandle(file);
}

// Clears what killed runs of this user left beside the target.
void remove_stale_unfinished(const std::string& target) {
    const std::size_t start = entry_start(target);
    const std::string folder = target.substr(0, start);
    const std::string entry = target.substr(start);
    std::wstring pattern;
    if (!to_wide(folder + "*" + std::string(unfinished_suffix), pattern)) return;
    WIN32_FIND_DATAW found;
    const HANDLE search = ::FindFirstFileW(pattern.c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return;
    std::vector<std::wstring> stale;
    do {
        const std::string name = to_utf8(found.cFileName);
        const bool plain = (found.dwFileAttributes &
                            (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) == 0;
        if (plain && is_unfinished_entry_of(name, entry)) {
            stale.push_back(wide_name(folder) + found.cFileName);
        }
    } while (::FindNextFileW(search, &found));
    ::FindClose(search);
    for (const std::wstring& name : stale) remove_if_stale(name);
}

// The replacement's own file, under a new random name: CREATE_NEW makes a new file or fails,
// so nothing put there before, file or link, is written to.
HANDLE create_unfinished(const std::string& target, std::string& unfinished) {
    const std::size_t start = entry_start(target);
    for (int attempt = 0; attempt < 16; ++attempt) {
        unfinished =
            target.substr(0, start) +
            unfinished_entry(std::string_view(target).substr(start), unfinished_random_part());
        note_unfinished(UnfinishedFile{-1, unfinished});
        const HANDLE handle = ::CreateFileW(wide_name(unfinished).c_str(), GENERIC_WRITE | DELETE,
                                            FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                                            CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle != INVALID_HANDLE_VALUE) return handle;
        const DWORD error = ::GetLastError();
        forget_unfinished(unfinished);
        if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) {
            throw FileFailure(static_cast<int>(error));
        }
    }
    throw FileFailure(ERROR_SHARING_VIOLATION);
}

}  // namespace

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
    remove_stale_unfinished(file.name);
    std::string unfinished;
    output.handle_ = create_unfinished(file.name, unfinished);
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
void remove_file_now(const UnfinishedFile& file) noexcept {
    std::wstring wide;
    if (to_wide(file.name, wide)) ::DeleteFileW(wide.c_str());
}

}  // namespace vellaro
