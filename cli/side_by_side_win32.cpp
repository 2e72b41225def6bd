#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <algorithm>
#include <optional>
#include <string>

#include "cli/side_by_side.h"
#include "vellaro/wide_text.h"

namespace vellaro::cli {
namespace {

// Closes the handle on every path.
struct OpenedName {
    HANDLE handle;
    ~OpenedName() {
        if (handle != INVALID_HANDLE_VALUE) ::CloseHandle(handle);
    }
};

// Opens a name for its attributes only, a folder too, in no one's way.
HANDLE open_for_attributes(const std::wstring& name) {
    return ::CreateFileW(name.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                         nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

// True when the folder has an entry of that name, as a link to nowhere is.
bool has_entry(const std::wstring& name) {
    WIN32_FIND_DATAW found{};
    HANDLE search = ::FindFirstFileW(name.c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return false;
    ::FindClose(search);
    return true;
}

// An existing name: what it is, and its volume and index there, which every link and
// spelling of one file share.
std::optional<NameOnDisk> existing(const std::wstring& name, DWORD& error) {
    OpenedName opened{open_for_attributes(name)};
    if (opened.handle == INVALID_HANDLE_VALUE) {
        error = ::GetLastError();
        return std::nullopt;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    if (::GetFileType(opened.handle) != FILE_TYPE_DISK ||
        !::GetFileInformationByHandle(opened.handle, &info)) {
        return NameOnDisk{NameOnDisk::Kind::other, 0, {}};
    }
    const bool folder = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    const unsigned long long size =
        (static_cast<unsigned long long>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    return NameOnDisk{
        folder ? NameOnDisk::Kind::other : NameOnDisk::Kind::regular, folder ? 0 : size,
        std::to_string(info.dwVolumeSerialNumber) + ':' + std::to_string(info.nFileIndexHigh) +
            ':' + std::to_string(info.nFileIndexLow)};
}

// A file about to be created: its folder, and its leaf name as the system compares it
// (without case, and without the dots and blanks at its end, which it drops).
NameOnDisk missing_file(const std::wstring& name) {
    const std::size_t separator = name.find_last_of(L"\\/:");
    std::wstring leaf = separator == std::wstring::npos ? name : name.substr(separator + 1);
    const std::wstring folder =
        separator == std::wstring::npos ? L"." : name.substr(0, separator + 1);
    while (!leaf.empty() && (leaf.back() == L'.' || leaf.back() == L' ')) leaf.pop_back();
    // The system's own case rules beyond ASCII, and short names with '~', are not followed.
    auto plain = [](wchar_t c) { return c < 0x80 && c != L'~'; };
    DWORD error = 0;
    const std::optional<NameOnDisk> place = existing(folder, error);
    if (leaf.empty() || !std::all_of(leaf.begin(), leaf.end(), plain) || !place ||
        place->identity.empty() || place->kind == NameOnDisk::Kind::regular) {
        return {};
    }
    ::CharLowerBuffW(leaf.data(), static_cast<DWORD>(leaf.size()));
    return {NameOnDisk::Kind::missing, 0, place->identity + '/' + to_utf8(leaf)};
}

}  // namespace

// Every folder ignores case here: there is nothing to note.
NameOnDisk look_up_name(const std::string& name, FolderNotes*) {
    std::wstring wide;
    if (name.empty() || name == "-" || !to_wide(name, wide)) return {};
    // A colon past a drive letter names a stream of a file, which is not told apart here.
    if (wide.find(L':', 2) != std::wstring::npos) return {};
    DWORD error = 0;
    if (std::optional<NameOnDisk> found = existing(wide, error)) return *found;
    // A link to nowhere would create its target, wherever that is.
    if (error != ERROR_FILE_NOT_FOUND || has_entry(wide)) return {};
    return missing_file(wide);
}

// Handles have no limit of that kind.
unsigned runs_within_open_file_limit() {
    return ~0u;
}

}  // namespace vellaro::cli
