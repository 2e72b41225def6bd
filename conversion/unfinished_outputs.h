#pragma once

// The replacements being written in this process, known by name so that
// remove_unfinished_outputs() can remove them. A name is noted before its file is created
// and forgotten once the file is put in place or removed; no system call is made while the
// registry is held, so that runs side by side never wait on each other's disk.

#include <string>

#include "vellaro/unfinished_outputs.h"

namespace vellaro {

// Both block for good once remove_unfinished_outputs() has run: the process is ending.
void note_unfinished(const std::string& name);
void forget_unfinished(const std::string& name) noexcept;

// Removes a file by name, for the clean-up on a signal; the system's own call.
void remove_file_now(const std::string& name) noexcept;

}  // namespace vellaro
