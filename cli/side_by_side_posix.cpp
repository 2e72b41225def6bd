#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>

#include "cli/side_by_side.h"

namespace vellaro::cli {
namespace {

std::string identity_of(const struct stat& status) {
    return std::to_string(status.st_dev) + ':' + std::to_string(status.st_ino);
}

// A file about to be created: its folder, and its leaf name folded to lower case, since a
// folder on a disk that ignores case holds one file for both spellings. A leaf that such a
// disk could match by other rules (letters beyond ASCII, a short name with '~') is not told.
NameOnDisk missing_file(const std::string& name) {
    const std::size_t slash = name.rfind('/');
    const std::string leaf = slash == std::string::npos ? name : name.substr(slash + 1);
    const std::string folder = slash == std::string::npos ? "." : name.substr(0, slash + 1);
    auto plain = [](unsigned char c) { return c < 0x80 && c != '~'; };
    struct stat status {};
    if (leaf.empty() || leaf == "." || leaf == ".." ||
        !std::all_of(leaf.begin(), leaf.end(), plain) || ::stat(folder.c_str(), &status) != 0 ||
        !S_ISDIR(status.st_mode)) {
        return {};
    }
    std::string folded = leaf;
    for (char& c : folded) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return {NameOnDisk::Kind::missing, 0, identity_of(status) + '/' + folded};
}

}  // namespace

NameOnDisk look_up_name(const std::string& name) {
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
    return missing_file(name);
}

unsigned runs_within_open_file_limit() {
    constexpr rlim_t kept = 32;  // the standard streams and whatever else is open
    // A run holds its input, the output it replaces and the replacement.
    constexpr rlim_t per_run = 3;
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return ~0u;
    if (limit.rlim_cur <= kept + per_run) return 1;
    return static_cast<unsigned>(std::min<rlim_t>((limit.rlim_cur - kept) / per_run, ~0u));
}

}  // namespace vellaro::cli
