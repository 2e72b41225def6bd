#pragma once

// The cutting kernels: each cuts a block of lines into ticks, all to the same ticks and the
// same failure, on the instructions of one kind of processor. One is chosen per run.

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "../layouts.h"
#include "../tick_list.h"
#include "vellaro/cutting_kernels.h"

namespace vellaro {

struct CuttingKernel {
    std::string_view name;
    // Whether this processor runs it; asked of the processor once.
    bool (*supported)() noexcept;
    // Cuts every line of text, split as LineCursor splits it, appending the ticks in order
    // as the layout's cut_line gives them; the first line that fails ends it with that
    // failure, the ticks of the lines before it appended.
    void (*cut_lines)(const Layout& layout, std::string_view text, TickList& ticks);
};

// Every kernel, the reference first: "line-by-line" (each line split and cut on its own,
// what the others are tested against), "scanner" (the portable one: marks found 64 bytes at
// a time) and "avx2" (lines shorter than 128 bytes from looks at 64 bytes, several short lines from
// one, on processors with AVX2).
std::span<const CuttingKernel> cutting_kernels() noexcept;

// Those this processor runs.
std::vector<const CuttingKernel*> supported_kernels();

// The fastest this processor runs.
const CuttingKernel& best_kernel() noexcept;

// The names, as "a, b, c".
std::string kernel_names(std::span<const CuttingKernel* const> kernels);

}  // namespace vellaro
