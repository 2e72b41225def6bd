#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace vellaro::testing {

// A fresh folder for one test, removed with everything in it afterwards.
class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    // The path of a file in the folder, as a string.
    std::string file(std::string_view name) const;

  private:
    std::filesystem::path path_;
};

void write_file(const std::string& path, std::string_view bytes);
std::string read_file(const std::string& path);

// The replacements of `target` being written, or left, beside it: their whole paths.
std::vector<std::string> unfinished_files_of(const std::filesystem::path& target);

// The text with a CR put before each LF that does not follow a CR: what a file with LF
// line ends reads as with a lone LF taken for a line end.
std::string with_cr_lf(const std::string& text);

}  // namespace vellaro::testing
