#pragma once

// The ways of cutting lines a run may be told to use, for tests and measurements: every
// one gives the same ticks. Which exist is the engine's own business.

#include <string_view>

namespace vellaro {

struct CuttingKernel;

// The kernel of that name; fails with a message that lists the kernels when there is none,
// or when this processor cannot run it.
const CuttingKernel& kernel_named(std::string_view name);

}  // namespace vellaro
