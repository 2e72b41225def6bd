#include "cli/side_by_side.h"

namespace vellaro::cli {

// Which names denote one file is not told here, so every input is converted in its turn.
NameOnDisk look_up_name(const std::string&) {
    return {};
}

}  // namespace vellaro::cli
