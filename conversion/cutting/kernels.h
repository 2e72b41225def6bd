#pragma once

// The kernels' own entry points, for the table in kernels.cpp and for each other.

#include <string_view>
#include <vector>

#include "../layouts.h"
#include "../tick_list.h"

namespace vellaro::kernels {

void line_by_line(const Layout& layout, std::string_view text, TickList& ticks);
void scanner(const Layout& layout, std::string_view text, TickList& ticks);
// Compiled only for x86 processors; run only where avx2_supported().
void avx2(const Layout& layout, std::string_view text, TickList& ticks);
bool avx2_supported() noexcept;

}  // namespace vellaro::kernels
