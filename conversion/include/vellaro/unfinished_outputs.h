#pragma once

namespace vellaro {

// Removes the replacements that runs in progress are writing (see OutputFile), and keeps
// any run from starting one or putting one in place from then on: for a process that is
// about to end on a signal, so that it leaves no unfinished file behind and every output
// as it was. Not for a signal handler: call it from a thread of its own.
void remove_unfinished_outputs() noexcept;

}  // namespace vellaro
