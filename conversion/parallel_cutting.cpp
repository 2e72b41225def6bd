#include "parallel_cutting.h"

#include "blocks_at_offsets.h"
#include "held_off.h"
#include "vellaro/cores.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vellaro {
namespace {

// A thread joined when it goes, as std::jthread is; spelt out since not every library this
// builds with (WebAssembly's libc++) has jthread.
class JoinedThread {
  public:
    template <class Work>
    explicit JoinedThread(Work&& work) : thread_(std::forward<Work>(work)) {}
    JoinedThread(JoinedThread&&) noexcept = default;
    JoinedThread& operator=(JoinedThread&&) = delete;
    ~JoinedThread() {
        if (thread_.joinable()) thread_.join();
    }

  private:
    std::thread thread_;
};

// Where one thread sleeps while it waits for its turn. The turn is set before wake() reads
// `asleep`, and a sleeper counts itself before it checks the turn, both under the seq_cst
// order: so either the passer sees the sleeper and wakes it under the lock, or the sleeper
// sees the turn and never sleeps.
class Sleeper {
  public:
    template <typename Condition>
    void sleep_until(const Condition& came) {
        std::unique_lock lock(mutex_);
        ++asleep_;
        woken_.wait(lock, came);
        --asleep_;
    }

    void wake() {
        if (asleep_ == 0) return;
        { std::lock_guard lock(mutex_); }  // the sleeper is either before its check or asleep
        woken_.notify_all();
    }

  private:
    std::mutex mutex_;
    std::condition_variable woken_;
    std::atomic<unsigned> asleep_ = 0;
};

// Blocks are numbered in file order. The first serial_blocks (one at least: the lines read
// with the first line) are taken one after the other by the calling thread; after them each
// cutter takes the next block not taken yet, once it folded its last. Two turns pass from block
// to block: reading, and folding. Whoever holds a turn does its work without a lock; it
// passes the turn on by waking only the cutter whose turn comes, if that one sleeps. Where the rest
// of the file can be read at offsets, each cutter reads its blocks at once, out of turn, and only
// folding waits.
class OrderedCutting {
  public:
    OrderedCutting(BlockReader& reader, std::string_view first_lines, const Layout& layout,
                   const CuttingKernel& kernel, const FoldTicks& fold, unsigned cutters,
                   unsigned serial_blocks, bool note_order, GiveWay give_way)
        : reader_(reader),
          first_lines_(first_lines),
          layout_(layout),
          kernel_(kernel),
          fold_(fold),
          cutters_(cutters),
          serial_blocks_(cutters == 0 ? no_limit : std::max(serial_blocks, 1u)),
          note_order_(note_order),
          give_way_(give_way) {}

    void run(CuttingWorkspace& own) {
        if (work_serially(own) && cutters_ > 0) {
            if (auto offset = reader_.rest_offset()) {
                at_offsets_.emplace(reader_.file(), *offset,
                                    std::min(reader_.block_size(), offset_block_size),
                                    reader_.lone_lf_ends_line(), reader_.reach());
            }
            cut_on_threads(own);
        }
        if (failure_) std::rethrow_exception(failure_);
    }

  private:
    static constexpr std::uint64_t no_limit = ~std::uint64_t{0};

    // The calling thread is the first cutter. Where the system refuses a thread, the ones
    // it started share the blocks: the cutters learn their number only once all are there.
    void cut_on_threads(CuttingWorkspace& own) {
        std::vector<JoinedThread> threads;
        const unsigned wanted = at_offsets_ ? cutters_ : std::min(cutters_, max_cutters_in_turn);
        try {
            for (unsigned i = 1; i < wanted; ++i) {
                threads.emplace_back([this] {
                    CuttingWorkspace workspace;
                    wait_for_all_cutters();
                    work_shared(workspace);
                });
            }
        } catch (...) {
            // Fewer threads than wanted: the work is the same, only slower.
        }
        const unsigned cutters = static_cast<unsigned>(threads.size()) + 1;
        start_cutters(cutters);
        work_shared(own);
    }  // joined here

    void start_cutters(unsigned cutters) {
        next_block_ = serial_blocks_;
        active_cutters_ = cutters;
        least_cutters_ =
            give_way_ == GiveWay::after_one_block ? 1 : std::max(2u, (cutters + 1) / 2);
        {
            std::lock_guard lock(mutex_);
            started_cutters_ = cutters;
        }
        started_.notify_all();
    }

    void wait_for_all_cutters() {
        std::unique_lock lock(mutex_);
        started_.wait(lock, [&] { return started_cutters_ != 0; });
    }

    // Takes the blocks `next` gives, up to limit; true if it got to the limit with the work
    // still going.
    template <typename Next>
    bool work(CuttingWorkspace& workspace, Next next, std::uint64_t limit) noexcept {
        try {
            for (std::uint64_t number = next(); number < limit; number = next()) {
                std::string_view text;
                std::exception_ptr failure;
                bool last = false;
                if (at_offsets_) {
                    read_at_offset(number, workspace.block, text, failure, last);
                } else if (!read_in_turn(number, workspace.block, text, failure)) {
                    return false;
                }
                workspace.ticks.clear();
                if (!failure) cut(text, workspace.ticks, failure);
                // A line read past for its length fails after the block's own lines.
                if (!failure && at_offsets_ && workspace.block.too_long_line_follows()) {
                    failure = std::make_exception_ptr(reader_.reach().too_long());
                }
                workspace.order =
                    note_order_ ? order_of(workspace.ticks, text, layout_) : TickOrder{};
                if (!fold_in_turn(number, workspace, failure, last)) return false;
            }
            return true;
        } catch (...) {
            stop(std::current_exception());
            return false;
        }
    }

    // The serial blocks, one after the other.
    bool work_serially(CuttingWorkspace& workspace) noexcept {
        std::uint64_t number = 0;
        auto next = [&] { return number++; };
        return work(workspace, next, serial_blocks_);
    }

    // The blocks after them, each taken by the first cutter free for it: a cutter that the
    // system keeps from running, its core taken by another program, then holds up at most
    // the one block it took, not every n-th block of the file.
    void work_shared(CuttingWorkspace& workspace) noexcept {
        HeldOffWatch watch;
        unsigned held_off = 0;
        bool took = false;
        auto next = [&] {
            if (took && gives_way(watch, held_off)) return no_limit;
            took = true;
            return next_block_++;
        };
        work(workspace, next, no_limit);
    }

    // Whether a cutter that just folded its block stops taking blocks. One held off for long
    // has a core wanted by another program: while it waits for that core, the block it
    // holds stops the folding of every block after it, and with one cutter fewer the others
    // may have a core each. Held off once may be the system's own work, a moment long, so a
    // cutter gives way the second time. Half the cutters always stay, and two at least: of
    // two, the one left alone goes no faster than both beside a busy program, while a
    // moment's hold-off twice in a quiet run (one run in 40 here) halved the rest of it.
    bool gives_way(HeldOffWatch& watch, unsigned& held_off) noexcept {
        if (give_way_ == GiveWay::when_held_off && !(watch.held_off() && ++held_off == 2)) {
            return false;
        }
        unsigned active = active_cutters_;
        while (active > least_cutters_) {
            if (active_cutters_.compare_exchange_weak(active, active - 1)) return true;
        }
        return false;
    }

    // Gives the text of block `number`, or the failure of reading it; false once there is
    // nothing more to read or the work was stopped.
    bool read_in_turn(std::uint64_t number, LineBlock& block, std::string_view& text,
                      std::exception_ptr& failure) {
        if (!wait_for(read_turn_, number)) return false;
        bool got = false;
        if (number == 0) {
            text = first_lines_;
            got = true;
        } else if (!reading_done_) {
            try {
                got = reader_.next(block);
                text = block.text();
            } catch (...) {
                failure = std::current_exception();
                got = true;
            }
            reading_done_ = !got || failure;
        }
        pass(read_turn_, number);
        return got;
    }

    // Gives the text of block `number` read at its offset, or the failure of reading it;
    // `last` when the input ends in it.
    void read_at_offset(std::uint64_t number, LineBlock& block, std::string_view& text,
                        std::exception_ptr& failure, bool& last) const {
        try {
            last = at_offsets_->read(number - serial_blocks_, block);
            text = block.text();
        } catch (...) {
            failure = std::current_exception();
        }
    }

    void cut(std::string_view text, TickList& ticks, std::exception_ptr& failure) const {
        try {
            kernel_.cut_lines(layout_, text, ticks);
        } catch (...) {
            failure = std::current_exception();
        }
    }

    // Folds the ticks and ends the work at a failure or after the last block; false if it
    // ended. Blocks read at offsets after the last are never folded.
    bool fold_in_turn(std::uint64_t number, const CuttingWorkspace& cut, std::exception_ptr failure,
                      bool last) {
        if (!wait_for(fold_turn_, number)) return false;
        try {
            if (!cut.ticks.empty()) fold_(cut.ticks, cut.order);
        } catch (...) {
            failure = std::current_exception();  // comes before anything later in the block
        }
        if (failure || last) stop(failure);
        pass(fold_turn_, number);
        return !failure && !last;
    }

    // False if the work was stopped instead. A turn usually comes within microseconds: it
    // is watched for a while before the thread sleeps, since waking a sleeping thread can
    // take longer than the wait itself, and much longer on a virtual machine.
    bool wait_for(const std::atomic<std::uint64_t>& turn, std::uint64_t number) {
        auto came = [&] { return stopped_ || turn == number; };
        if (!watch_for(came)) sleeper_of(number).sleep_until(came);
        return !stopped_;
    }

    // Watches for about 50 microseconds; true if it came.
    template <typename Condition>
    static bool watch_for(const Condition& came) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(50);
        for (;;) {
            for (int i = 0; i < 16; ++i) {
                if (came()) return true;
                pause();
            }
            if (std::chrono::steady_clock::now() > until) return false;
        }
    }

    static void pause() noexcept {
#if defined(__SSE2__)
        _mm_pause();  // lets the other thread of the core run meanwhile
#else
        std::this_thread::yield();
#endif
    }

    // Wakes only the thread whose turn it is, and only if it sleeps: under Wine every wake
    // goes through its server, and waking every cutter at every pass made eight cutters on
    // small blocks take minutes.
    void pass(std::atomic<std::uint64_t>& turn, std::uint64_t number) {
        turn = number + 1;
        sleeper_of(number + 1).wake();
    }

    // The first failure is the one thrown.
    void stop(std::exception_ptr failure) {
        {
            std::lock_guard lock(mutex_);
            if (!failure_) failure_ = failure;
            stopped_ = true;
        }
        for (Sleeper& sleeper : sleepers_) sleeper.wake();
    }

    // The sleeper of the cutter that took block `number`. Each cutter holds one block at a
    // time, from its taking to its folding, so the blocks being worked on are no more than the
    // cutters and follow each other: no two of them share a sleeper. The serial blocks never
    // wait, the calling thread taking them alone.
    Sleeper& sleeper_of(std::uint64_t number) {
        const unsigned cutters = started_cutters_;
        if (number < serial_blocks_ || cutters == 0) return sleepers_[0];
        return sleepers_[(number - serial_blocks_) % cutters];
    }

    BlockReader& reader_;
    const std::string_view first_lines_;
    const Layout& layout_;
    const CuttingKernel& kernel_;
    const FoldTicks& fold_;
    const unsigned cutters_;
    const std::uint64_t serial_blocks_;
    const bool note_order_;
    const GiveWay give_way_;
    bool reading_done_ = false;                  // used only by the holder of the reading turn
    std::optional<BlocksAtOffsets> at_offsets_;  // set before the cutters start

    std::mutex mutex_;  // guards failure_, and started_cutters_ for its waiters
    std::condition_variable started_;
    std::array<Sleeper, max_cutters> sleepers_;  // one a cutter
    std::atomic<std::uint64_t> next_block_ = 0;  // the next block a cutter may take
    std::atomic<unsigned> active_cutters_ = 0;   // those that did not give way
    unsigned least_cutters_ = 1;                 // those that never do
    std::atomic<std::uint64_t> read_turn_ = 0;
    std::atomic<std::uint64_t> fold_turn_ = 0;
    std::atomic<bool> stopped_ = false;
    std::atomic<unsigned> started_cutters_ = 0;  // 0 until every cutter that could start has
    std::exception_ptr failure_;
};

}  // namespace

// One cutter a core the process may run on: more would wait for turns held by threads that
// cannot run, which under taskset to one or two cores cost more than the cutting.
unsigned default_cutters() {
    const unsigned cores = usable_cores();
    return cores < 2 ? 0 : std::min(cores, max_cutters);
}

void cut_and_fold(BlockReader& reader, std::string_view first_lines, const Layout& layout,
                  const CuttingKernel& kernel, const FoldTicks& fold, unsigned cutters,
                  unsigned serial_blocks, bool note_order, GiveWay give_way) {
    CuttingWorkspace own;
    cut_and_fold(reader, first_lines, layout, kernel, fold, own, cutters, serial_blocks, note_order,
                 give_way);
}

void cut_and_fold(BlockReader& reader, std::string_view first_lines, const Layout& layout,
                  const CuttingKernel& kernel, const FoldTicks& fold, CuttingWorkspace& own,
                  unsigned cutters, unsigned serial_blocks, bool note_order, GiveWay give_way) {
    OrderedCutting(reader, first_lines, layout, kernel, fold, cutters, serial_blocks, note_order,
                   give_way)
        .run(own);
}

}  // namespace vellaro
