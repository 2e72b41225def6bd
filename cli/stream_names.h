#pragma once

#include <optional>
#include <string_view>

namespace vellaro::cli {

// The open descriptor a name stands for, as the system's own names of them do:
// /dev/stdin, /dev/stdout, /dev/stderr, /dev/fd/N and /proc/self/fd/N, however many
// slashes and "." parts they are spelt with. Opening such a name would open afresh, and
// replace, whatever file the descriptor is on, where the descriptor itself may append.
// No name is one on Windows.
std::optional<int> named_descriptor(std::string_view name);

// Whether the descriptor is open now.
bool is_open_descriptor(int descriptor);

}  // namespace vellaro::cli
