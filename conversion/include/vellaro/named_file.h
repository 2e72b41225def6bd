#pragma once

#include <string>

namespace vellaro {

// A file as the user names it, or the process's standard input or output.
struct NamedFile {
    std::string name;
    bool standard_stream = false;
};

}  // namespace vellaro
