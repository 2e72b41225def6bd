#pragma once

#include <array>
#include <cstddef>
#include <span>

// Makes chosen system calls of this program fail. The test binary is linked with
// -Wl,--wrap= for each call below, so that the program's own calls (not those made inside
// the C library) come here first; nothing changes until a plan is armed.
namespace vellaro::faults::calls {

enum class Call { open, read, write, close, fstat, flock, ftruncate, rename, pread };
constexpr std::size_t call_kinds = 9;

const char* call_name(Call call);

// open counts openat too: both create a descriptor from a name; rename counts renameat.
using Counts = std::array<long, call_kinds>;

// The `number`-th call (from 1) of its kind fails with `error`, or, when `error` is 0,
// moves only half of its bytes (read, pread and write only).
struct Injected {
    Call call;
    long number;
    int error;
};

// Counts calls from 0 and makes the planned ones fail, until disarmed. The plan is copied.
void arm(std::span<const Injected> plan);
void disarm();

// The calls of each kind made since arming.
Counts counted();

}  // namespace vellaro::faults::calls
