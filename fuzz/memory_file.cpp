/*
 * Keeps a file's bytes in memory behind a descriptor: the constructor creates it, builds the name
 * from its number and fills it through reset, and a failed create, resize, read or write aborts
 * the process.
 */
#include "memory_file.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace vellaro::fuzz {
namespace {

[[noreturn]] void give_up(const char* what) {
    std::perror(what);
    std::abort();
}

}  // namespace

MemoryFile::MemoryFile(std::string_view contents)
    : descriptor_(::memfd_create("vellaro-fuzz", MFD_CLOEXEC)) {
    if (descriptor_ < 0) give_up("memfd_create");
    name_ = "/proc/self/fd/" + std::to_string(descriptor_);
    reset(contents);
}

void MemoryFile::reset(std::string_view contents) {
    // Emptied first, since a shorter text would otherwise leave the old one's tail after it.
    if (::ftruncate(descriptor_, 0) != 0) give_up("ftruncate");
    for (off_t offset = 0; !contents.empty();) {
        ssize_t written = ::pwrite(descriptor_, contents.data(), contents.size(), offset);
        if (written <= 0) give_up("pwrite");
        // pwrite may take only part of the text, so the rest follows at the advanced offset.
        contents.remove_prefix(static_cast<std::size_t>(written));
        offset += written;
    }
}

MemoryFile::~MemoryFile() {
    ::close(descriptor_);
}

std::string MemoryFile::contents() const {
    std::string text;
    char block[65536];
    for (off_t offset = 0;;) {
        ssize_t count = ::pread(descriptor_, block, sizeof block, offset);
        if (count < 0) give_up("pread");
        text.append(block, static_cast<std::size_t>(count));
        // A file of exactly 65536 bytes takes a second read, which gives 0.
        if (count < static_cast<ssize_t>(sizeof block)) return text;  // nobody else writes
        offset += count;
    }
}

}  // namespace vellaro::fuzz
