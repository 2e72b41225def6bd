/*
 * Decides which inputs may be converted at the same time, by counting how often each identity
 * occurs among all inputs and outputs together.
 */
#include "cli/side_by_side.h"

#include <unordered_map>

#include "vellaro/blocks.h"

namespace vellaro::cli {

const unsigned long long side_by_side_size_limit =
    static_cast<unsigned long long>(default_serial_blocks) * default_block_size;

namespace {

using Kind = NameOnDisk::Kind;

bool small_input(const NameOnDisk& input) {
    // The limit is exclusive: an input of exactly that size is converted alone.
    return input.kind == Kind::regular && input.size < side_by_side_size_limit;
}

bool plain_output(const NameOnDisk& output) {
    return output.kind == Kind::missing || output.kind == Kind::regular;
}

}  // namespace

std::vector<bool> side_by_side_inputs(std::span<const NameOnDisk> inputs,
                                      std::span<const NameOnDisk> outputs) {
    std::unordered_map<std::string, int> uses;
    for (auto names : {inputs, outputs}) {
        for (const NameOnDisk& name : names) ++uses[name.identity];
    }
    // An empty identity cannot be compared, so it never passes. An input that is also its own
    // output counts 2 and is refused.
    auto only_once = [&](const NameOnDisk& name) {
        return !name.identity.empty() && uses[name.identity] == 1;
    };
    std::vector<bool> allowed(inputs.size(), false);
    // An input with no output at its index stays false.
    for (std::size_t i = 0; i < inputs.size() && i < outputs.size(); ++i) {
        allowed[i] = small_input(inputs[i]) && plain_output(outputs[i]) && only_once(inputs[i]) &&
                     only_once(outputs[i]);
    }
    return allowed;
}

}  // namespace vellaro::cli
