#pragma once

// The kernels' own entry points, for the table in kernels.cpp and for each other.

#include <string_view>
#include <vector>

#include "../layouts.h"

namespace vellaro::kernels {

void line_by_line(const Layout& layout, std::string_view text, std::vector<Tick>& ticks);
void scanner(const Layout& layout, std::string_view text, std::vector<Tick>& ticks);
// Compiled only for x86 processors; run only where avx2_supported().
void avx2(const Layout& layout, std::string_view text, std::vector<Tick>& ticks);
bool avx2_supported() noexcept;

}  // namespace vellaro::kernels
