#pragma once

namespace vellaro {

// The processors this process may run on: those of its CPU affinity where the system tells
// it (a process pinned with taskset, a container given a few cores), else the machine's;
// at least 1. Asked of the system once.
unsigned usable_cores() noexcept;

}  // namespace vellaro
