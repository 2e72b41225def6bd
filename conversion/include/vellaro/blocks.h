#pragma once

// How a run reads its input: in blocks that end where a line ends, the first few cut on the
// calling thread before any other thread starts.

#include <cstddef>

namespace vellaro {

constexpr std::size_t default_block_size = 128 * 1024;

// An input that fits in these, the everyday small file, costs no thread at all.
constexpr unsigned default_serial_blocks = 8;

// When a cutter thread stops taking blocks and leaves the rest to the others (one always
// stays): when_held_off, once the system kept it from running for long during a block, its
// core wanted by another program; after_one_block, for tests of the work going on with
// fewer cutters.
enum class GiveWay { when_held_off, after_one_block };

}  // namespace vellaro
