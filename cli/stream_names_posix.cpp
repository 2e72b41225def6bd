/*
 * Recognises names that stand for a descriptor by their spelling alone, without asking the file
 * system. named_descriptor compares the parts that parts_of splits off and leaves the digits to
 * number(); whether the descriptor is open is a separate question, for is_open_descriptor.
 */
#include <fcntl.h>

#include <charconv>
#include <vector>

#include "cli/stream_names.h"

namespace vellaro::cli {
namespace {

// The parts of an absolute name, without the empty and "." ones; none for a relative name.
std::vector<std::string_view> parts_of(std::string_view name) {
    // The parts are views into the name and last no longer than its text.
    std::vector<std::string_view> parts;
    if (!name.starts_with('/')) return parts;
    while (!name.empty()) {
        const std::size_t slash = name.find('/');
        const std::string_view part = name.substr(0, slash);
        // "/dev//./fd/3" gives "dev", "fd" and "3". A ".." is kept as a part, so a name holding
        // one matches nothing.
        if (!part.empty() && part != ".") parts.push_back(part);
        name = slash == std::string_view::npos ? std::string_view() : name.substr(slash + 1);
    }
    return parts;
}

// A descriptor's number as the system writes it: decimal digits, no leading zero.
std::optional<int> number(std::string_view text) {
    if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos ||
        (text.size() > 1 && text.front() == '0')) {
        return std::nullopt;
    }
    int value = 0;
    const auto [stop, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Only digits get this far, so the failure left is a number too large for an int.
    if (error != std::errc()) return std::nullopt;
    return value;
}

}  // namespace

std::optional<int> named_descriptor(std::string_view name) {
    const std::vector<std::string_view> parts = parts_of(name);
    if (parts.size() == 2 && parts[0] == "dev") {
        if (parts[1] == "stdin") return 0;
        if (parts[1] == "stdout") return 1;
        if (parts[1] == "stderr") return 2;
    }
    if (parts.size() == 3 && parts[0] == "dev" && parts[1] == "fd") return number(parts[2]);
    if (parts.size() == 4 && parts[0] == "proc" && parts[1] == "self" && parts[2] == "fd") {
        return number(parts[3]);
    }
    return std::nullopt;
}

bool is_open_descriptor(int descriptor) {
    // F_GETFD only reads the descriptor's flags, and fails when it is not open.
    return ::fcntl(descriptor, F_GETFD) != -1;
}

}  // namespace vellaro::cli
