/*
 * Gives tests raw handles with chosen sharing, where a refusal is a result to check, and
 * whole-file byte access, where failure to open throws.
 */
#include "files.h"

#include <fstream>
#include <iterator>
#include <stdexcept>

namespace vellaro::testing {

Handle open_existing(const std::filesystem::path& path, DWORD access, DWORD share, DWORD* error) {
    Handle handle(::CreateFileW(path.c_str(), access, share, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
    // The code is fetched at once, before another system call can replace the thread's last error.
    if (error != nullptr) *error = handle ? 0 : ::GetLastError();
    return handle;
}

std::string read_path(const std::filesystem::path& path) {
    // Text mode would turn "\r\n" into "\n" and break byte-for-byte comparisons.
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path.string());
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void write_path(const std::filesystem::path& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

}  // namespace vellaro::testing
