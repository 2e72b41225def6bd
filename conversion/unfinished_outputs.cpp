#include "unfinished_outputs.h"

#include <algorithm>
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

UnfinishedRegistry::UnfinishedRegistry() : lock_(registry().mutex) {}

UnfinishedRegistry::~UnfinishedRegistry() = default;

void UnfinishedRegistry::note(const std::string& name) {
    registry().names.push_back(name);
}

void UnfinishedRegistry::forget(const std::string& name) noexcept {
    std::vector<std::string>& names = registry().names;
    auto found = std::find(names.begin(), names.end(), name);
    if (found != names.end()) names.erase(found);
}

// The registry stays held: the process is about to end, and no run may start a file now
// or move one into an output's place.
void remove_unfinished_outputs() noexcept {
    Registry& shared = registry();
    shared.mutex.lock();
    for (const std::string& name : shared.names) remove_file_now(name);
    shared.names.clear();
}

}  // namespace vellaro
