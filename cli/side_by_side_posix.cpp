#include <dirent.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <optional>
#include <string>

#include "cli/side_by_side.h"

namespace vellaro::cli {
namespace {

std::string identity_of(const struct stat& status) {
    return std::to_string(status.st_dev) + ':' + std::to_string(status.st_ino);
}

// The name with the case of its ASCII letters turned over; false when it has none.
bool turn_case(std::string& name) {
    bool turned = false;
    for (char& c : name) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        } else if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        } else {
            continue;
        }
        turned = true;
    }
    return turned;
}

// Whether the folder (empty for the current one, else ending with '/') ignores case, as one
// on a FAT disk or a case-folded one does: told by an entry whose name, its letters' case
// turned over, leads to the same file or to none. Nothing is told where no entry has a
// letter. Two hard links spelt so alike are taken for one name, on the safe side.
std::optional<bool> ignores_case(const std::string& folder) {
    std::unique_ptr<DIR, int (*)(DIR*)> entries(::opendir(folder.empty() ? "." : folder.c_str()),
                                                ::closedir);
    if (!entries) return std::nullopt;
    constexpr int most_tried = 16;  // entries that vanish or cannot be looked at
    for (int tried = 0; tried < most_tried;) {
        const dirent* entry = ::readdir(entries.get());
        if (!entry) break;
        std::string turned = entry->d_name;
        if (!turn_case(turned)) continue;
        ++tried;
        struct stat as_named {
        }, as_turned{};
        if (::lstat((folder + entry->d_name).c_str(), &as_named) != 0) continue;
        if (::lstat((folder + turned).c_str(), &as_turned) != 0) {
            if (errno == ENOENT) return false;
            continue;
        }
        return as_named.st_dev == as_turned.st_dev && as_named.st_ino == as_turned.st_ino;
    }
    return std::nullopt;
}

// ignores_case(), found once for each folder (`place`, its identity) where notes are kept.
std::optional<bool> noted_ignores_case(const std::string& folder, const std::string& place,
                                       FolderNotes* notes) {
    if (!notes) return ignores_case(folder);
    auto [noted, added] = notes->ignores_case.try_emplace(place);
    if (added) noted->second = ignores_case(folder);
    return noted->second;
}

// A file about to be created: its folder, and its leaf name as the folder tells names
// apart. A folder that ignores case, or may, holds one file for both spellings: the leaf
// is folded to lower case, and one that such a folder could match by other rules (letters
// beyond ASCII, a short name with '~') is not told.
NameOnDisk missing_file(const std::string& name, FolderNotes* notes) {
    const std::size_t slash = name.rfind('/');
    const std::string leaf = slash == std::string::npos ? name : name.substr(slash + 1);
    const std::string folder = slash == std::string::npos ? "" : name.substr(0, slash + 1);
    struct stat status {};
    if (leaf.empty() || leaf == "." || leaf == ".." ||
        ::stat(folder.empty() ? "." : folder.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) {
        return {};
    }
    const std::string place = identity_of(status) + '/';
    if (noted_ignores_case(folder, place, notes) == false) {
        return {NameOnDisk::Kind::missing, 0, place + leaf};
    }
    auto plain = [](unsigned char c) { return c < 0x80 && c != '~'; };
    if (!std::all_of(leaf.begin(), leaf.end(), plain)) return {};
    std::string folded = leaf;
    for (char& c : folded) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return {NameOnDisk::Kind::missing, 0, place + folded};
}

}  // namespace

NameOnDisk look_up_name(const std::string& name, FolderNotes* notes) {
    if (name.empty() || name == "-") return {};
    struct stat status {};
    if (::stat(name.c_str(), &status) == 0) {
        using Kind = NameOnDisk::Kind;
        const bool regular = S_ISREG(status.st_mode);
        const bool device = S_ISBLK(status.st_mode) || S_ISCHR(status.st_mode);
        return {regular  ? Kind::regular
                : device ? Kind::device
                         : Kind::other,
                regular ? static_cast<unsigned long long>(status.st_size) : 0, identity_of(status)};
    }
    // A link to nowhere is refused by its run: it names no file to check against.
    if (errno != ENOENT || ::lstat(name.c_str(), &status) == 0) return {};
    return missing_file(name, notes);
}

unsigned runs_within_open_file_limit() {
    constexpr rlim_t kept = 32;  // the standard streams and whatever else is open
    // A run holds its input, the output it replaces, the folder it is in and the replacement.
    constexpr rlim_t per_run = 4;
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return ~0u;
    if (limit.rlim_cur <= kept + per_run) return 1;
    return static_cast<unsigned>(std::min<rlim_t>((limit.rlim_cur - kept) / per_run, ~0u));
}

}  // namespace vellaro::cli
