// The reference kernel: each line split off and cut on its own, as the layout says.
#include "../line_blocks.h"
#include "kernels.h"

namespace vellaro::kernels {

void line_by_line(const Layout& layout, std::string_view text, TickList& ticks) {
    LineCursor lines(text);
    std::string_view line;
    while (lines.next(line)) ticks.push_back(layout.cut(line));
}

}  // namespace vellaro::kernels
