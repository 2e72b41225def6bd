/*
 * Gives tests real files to work on: a folder of their own, whole-file reads and writes, and a
 * search for what a run left beside its output. Files are opened in binary mode, so that CR and LF
 * reach the comparisons unchanged on each platform. A file that cannot be opened throws, which
 * stops the test at that point.
 */
#include "test_files.h"

#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>

#include "conversion/unfinished_names.h"

namespace vellaro::testing {

TempDir::TempDir() {
    std::random_device random;
    auto base = std::filesystem::temp_directory_path();
    // create_directory returns false when the folder is already there, so another random name is
    // tried; other errors throw.
    for (int attempt = 0; attempt < 100; ++attempt) {
        auto candidate = base / ("vellaro-test-" + std::to_string(random()));
        if (std::filesystem::create_directory(candidate)) {
            path_ = candidate;
            return;
        }
    }
    throw std::runtime_error("cannot make a temporary folder");
}

TempDir::~TempDir() {
    // A test may have taken away the owner's permissions, which could stop the removal. Errors are
    // dropped because a destructor must not throw.
    std::error_code ignored;
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(path_, ignored);
}

std::string TempDir::file(std::string_view name) const {
    return (path_ / name).string();
}

void write_file(const std::string& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path);
}

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string with_cr_lf(const std::string& text) {
    std::string copy;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // In "a\nb\r\n" the first LF gains a CR and the second already follows one, which gives
        // "a\r\nb\r\n".
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) copy += '\r';
        copy += text[i];
    }
    return copy;
}

std::vector<std::string> unfinished_files_of(const std::filesystem::path& target) {
    std::vector<std::string> found;
    std::error_code error;
    // A bare file name has an empty parent path, which cannot be listed.
    const std::filesystem::path folder =
        target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
    // With an error code, a folder that cannot be opened gives an iterator already at its end, and
    // so an empty list.
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        if (is_unfinished_entry_of(entry.path().filename().string(), target.filename().string())) {
            found.push_back(entry.path().string());
        }
    }
    return found;
}

}  // namespace vellaro::testing
