#include "unfinished_outputs.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace vellaro {
namespace {

// Process-wide by nature: a signal ends every run of the process at once.
struct Registry {
    std::mutex mutex;
    std::vector<std::string> names;
};

Registry& registry() {
    static Registry shared;
    return shared;
}

}  // namespace

void note_unfinished(const std::string& name) {
    Registry& shared = registry();
    std::lock_guard lock(shared.mutex);
    shared.names.push_back(name);
}

void forget_unfinished(const std::string& name) noexcept {
    Registry& shared = registry();
    std::lock_guard lock(shared.mutex);
    auto found = std::find(shared.names.begin(), shared.names.end(), name);
    if (found != shared.names.end()) shared.names.erase(found);
}

// The registry stays held: the process is about to end, and no run may note a new file.
// A name noted whose file is not made yet, or already put in place, is simply not there.
void remove_unfinished_outputs() noexcept {
    Registry& shared = registry();
    shared.mutex.lock();
    for (const std::string& name : shared.names) remove_file_now(name);
    shared.names.clear();
}

}  // namespace vellaro
