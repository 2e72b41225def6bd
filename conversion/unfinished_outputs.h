#pragma once

// The replacements being written in this process, known by name so that
// remove_unfinished_outputs() can remove them. Each of them is created and noted, and
// removed or put in place and forgotten, with the registry held, so that a removal sees a
// replacement whole or not at all.

#include <mutex>
#include <string>

#include "vellaro/unfinished_outputs.h"

namespace vellaro {

class UnfinishedRegistry {
  public:
    // Holds the registry; blocks for good once remove_unfinished_outputs() has run.
    UnfinishedRegistry();
    ~UnfinishedRegistry();
    UnfinishedRegistry(const UnfinishedRegistry&) = delete;
    UnfinishedRegistry& operator=(const UnfinishedRegistry&) = delete;

    void note(const std::string& name);
    void forget(const std::string& name) noexcept;

  private:
    std::unique_lock<std::mutex> lock_;
};

// Removes a file by name, for the clean-up on a signal; the system's own call.
void remove_file_now(const std::string& name) noexcept;

}  // namespace vellaro
