/*
 * Runs the conversion with this host and turns a Failure into its text; other exceptions pass
 * through.
 */
#include "scripted_host.h"

#include "vellaro/failure.h"

namespace vellaro::testing {

std::string ScriptedHost::run(std::uint8_t& layout_code) {
    try {
        run_conversion(*this, layout_code);
    } catch (const Failure& failure) {
        return failure.what();
    }
    return "";
}

}  // namespace vellaro::testing
