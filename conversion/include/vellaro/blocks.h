#pragma once

// How a run reads its input: in blocks that end where a line ends, the first few cut on the
// calling thread before any other thread starts.

#include <cstddef>

namespace vellaro {

constexpr std::size_t default_block_size = 128 * 1024;

// An input that fits in these, the everyday small file, costs no thread at all.
constexpr unsigned default_serial_blocks = 8;

}  // namespace vellaro
