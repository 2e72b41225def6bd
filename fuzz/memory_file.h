#pragma once

#include <string>
#include <string_view>

#include "conversion/file_access.h"

namespace vellaro::fuzz {

// A file that lives in memory only (memfd), opened by the engine through its
// /proc/self/fd name like any other file.
class MemoryFile {
  public:
    explicit MemoryFile(std::string_view contents = {});
    ~MemoryFile();
    MemoryFile(const MemoryFile&) = delete;
    MemoryFile& operator=(const MemoryFile&) = delete;

    // Gives the file these contents in place of what it held, keeping its descriptor, so
    // that a target may keep its files from one input to the next.
    void reset(std::string_view contents);

    NamedFile named_file() const { return NamedFile{name_}; }
    std::string contents() const;

  private:
    int descriptor_;
    std::string name_;
};

}  // namespace vellaro::fuzz
