#include "unfinished_outputs.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace vellaro {
namespace {

// Process-wide by nature: a signal ends every run of the process at once.
struct Registry {
    std::mutex mutex;
    std::vector<UnfinishedFile> files;
};

Registry& registry() {
    static Registry shared;
    return shared;
}

}  // namespace

void note_unfinished(const UnfinishedFile& file) {
    Registry& shared = registry();
    std::lock_guard lock(shared.mutex);
    shared.files.push_back(file);
}

void forget_unfinished(const std::string& name) noexcept {
    Registry& shared = registry();
    std::lock_guard lock(shared.mutex);
    auto found = std::find_if(shared.files.begin(), shared.files.end(),
                              [&](const UnfinishedFile& file) { return file.name == name; });
    if (found != shared.files.end()) shared.files.erase(found);
}

// The registry stays held: the process is about to end, and no run may note a new file.
// A name noted whose file is not made yet, or already put in place, is simply not there.
void remove_unfinished_outputs() noexcept {
    Registry& shared = registry();
    shared.mutex.lock();
    for (const UnfinishedFile& file : shared.files) remove_file_now(file);
    shared.files.clear();
}

}  // namespace vellaro
