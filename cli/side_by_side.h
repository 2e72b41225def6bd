#pragma once

#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

namespace vellaro::cli {

// What the file system says of a name, as far as converting inputs side by side needs it.
struct NameOnDisk {
    // A device is a block or character one (on Windows, told as other).
    enum class Kind { unknown, missing, regular, device, other };
    Kind kind = Kind::unknown;
    unsigned long long size = 0;  // of a regular file
    // The same for every name of one file, and for names of one missing file in one folder
    // that may differ in case only; empty when it cannot be told.
    std::string identity;
};

// What look-ups learn of folders, kept for the names of one command line: where the system
// does not say, whether a folder ignores case, found once for all its names.
struct FolderNotes {
    std::unordered_map<std::string, std::optional<bool>> ignores_case;  // by folder
};

// Looks a name up without opening it; a standard stream's name or one the system cannot
// tell about gives kind unknown.
NameOnDisk look_up_name(const std::string& name, FolderNotes* notes = nullptr);

// How many runs may hold their two files open at once within the process's limit on open
// files, some of it left for what the process has open already; at least one.
unsigned runs_within_open_file_limit();

// The largest input converted side by side with others: one small enough that its run cuts
// it on the calling thread alone, in buffers no larger than it.
extern const unsigned long long side_by_side_size_limit;

// For each input (with the output it would write), whether it may be converted at the same
// time as its neighbours: a small regular file whose output is missing or a regular file,
// neither of which is any other name of the command, input or output, by any spelling or
// link. Anything else is converted alone, in its turn.
std::vector<bool> side_by_side_inputs(std::span<const NameOnDisk> inputs,
                                      std::span<const NameOnDisk> outputs);

}  // namespace vellaro::cli
