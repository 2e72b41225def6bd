/*
 * Asks for the pid at each call, since a stored one would be stale in a forked child.
 */
#include <unistd.h>

#include "kept_threads.h"

namespace vellaro {

std::uint64_t this_process() noexcept {
    return static_cast<std::uint64_t>(::getpid());
}

}  // namespace vellaro
