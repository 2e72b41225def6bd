#pragma once

// The replacements being written in this process, known by folder and name so that
// remove_unfinished_outputs() can remove them, even from a folder renamed since. A name is
// noted before its file is created and forgotten once the file is put in place or removed;
// no system call is made while the registry is held, so that runs side by side never wait on
// each other's disk.

#include <string>

#include "vellaro/unfinished_outputs.h"

namespace vellaro {

// A replacement's file: its name within the folder open as `folder` (a descriptor, -1 where
// the system has none and `name` is the whole path).
struct UnfinishedFile {
    int folder = -1;
    std::string name;
};

// Both block for good once remove_unfinished_outputs() has run: the process is ending.
// Names are unique to their run, so a name alone tells which to forget.
void note_unfinished(const UnfinishedFile& file);
void forget_unfinished(const std::string& name) noexcept;

// Removes a file, for the clean-up on a signal; the system's own call.
void remove_file_now(const UnfinishedFile& file) noexcept;

}  // namespace vellaro
