/*
 * Derives one file name from another by text alone; the disk is never consulted.
 */
#include "vellaro/file_names.h"

namespace vellaro {

std::string replace_extension(std::string_view name, std::string_view extension) {
    std::size_t dot = name.find_last_of(".\\/:");
    // In "a.b\c" the backslash is found last, so nothing is cut.
    std::string result(
        name.substr(0, dot != std::string_view::npos && name[dot] == '.' ? dot : name.size()));
    result += extension;
    return result;
}

}  // namespace vellaro
