#pragma once

#include <string>

namespace vellaro {

// A file as the user names it, or the process's standard input or output.
struct NamedFile {
    std::string name;
    bool standard_stream = false;
    // The open descriptor a standard stream is, where the name gave one (/dev/stderr is 2);
    // -1 for the stream of its direction: standard input to read, standard output to write.
    // Only POSIX systems have such names.
    int descriptor = -1;
};

}  // namespace vellaro
