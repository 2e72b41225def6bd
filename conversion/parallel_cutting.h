#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string_view>
#include <vector>

#include "cutting/kernel.h"
#include "layouts.h"
#include "line_blocks.h"
#include "tick_list.h"
#include "tick_watch.h"
#include "vellaro/blocks.h"

namespace vellaro {

// What one thread reads a block into and cuts its ticks into, kept from block to block.
struct CuttingWorkspace {
    LineBlock block;
    TickList ticks;
    TickOrder order;
};

// What fold is handed: a block's ticks, in file order, and their order_of where it was asked
// for (all 0 otherwise).
using FoldTicks = std::function<void(std::span<const Tick> ticks, const TickOrder& order)>;

// Threads for cutting: one for each core the process may run on, none on a single core, and
// at most max_cutters. Where blocks are read at offsets, only their folding waits for a
// turn, and eight cutters took 0.15-0.17 s on the 1 GB ticker file against 0.24-0.27 s for
// four. Where they are read in turn (a pipe, Windows), at most max_cutters_in_turn: eight
// took longer than four there, waiting on each other's turns.
constexpr unsigned max_cutters = 8;
constexpr unsigned max_cutters_in_turn = 4;

// Blocks read at offsets are smaller than the usual: each cutter holds one and its ticks,
// and with eight cutters blocks of 128 KiB took 15.9 MiB on 15-byte lines, blocks of 64 KiB
// 9 MiB, as fast.
constexpr std::size_t offset_block_size = 64 * 1024;
unsigned default_cutters();

// Cuts the data lines of an input into ticks and hands them to fold in file order, a
// block's ticks at a time: first_lines (the lines read with the first line, lines_after_first()),
// then the lines of every block the reader gives. The first serial_blocks blocks (one at
// least) are cut and folded on the calling thread; after them, with cutters, each takes the
// next block not taken yet (the calling thread is one of them): it reads the block (at its offset,
// out of turn, where the reader's rest_offset() allows, else in its turn), cuts it while the
// others read or cut theirs, and folds it in its turn, so fold runs on those threads but
// never on two at once. The first line that does not cut, or a failed read, ends the work:
// fold gets the ticks before it, then its failure is thrown, as is a failure of fold itself.
// With note_order, each block's order_of is worked out by the thread that cut it. A cutter
// stops taking blocks as give_way has it, one always staying.
void cut_and_fold(BlockReader& reader, std::string_view first_lines, const Layout& layout,
                  const CuttingKernel& kernel, const FoldTicks& fold,
                  unsigned cutters = default_cutters(),
                  unsigned serial_blocks = default_serial_blocks, bool note_order = false,
                  GiveWay give_way = GiveWay::when_held_off);

// The same, the calling thread working in `own`, which a caller may keep from run to run.
void cut_and_fold(BlockReader& reader, std::string_view first_lines, const Layout& layout,
                  const CuttingKernel& kernel, const FoldTicks& fold, CuttingWorkspace& own,
                  unsigned cutters = default_cutters(),
                  unsigned serial_blocks = default_serial_blocks, bool note_order = false,
                  GiveWay give_way = GiveWay::when_held_off);

}  // namespace vellaro
