#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include "kept_threads.h"

namespace vellaro {

// No process is forked here: the number only has to stay the same.
std::uint64_t this_process() noexcept {
    return ::GetCurrentProcessId();
}

}  // namespace vellaro
