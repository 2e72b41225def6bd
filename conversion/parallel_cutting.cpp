#include "parallel_cutting.h"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace vellaro {
namespace {

// Blocks are numbered in file order; cutter i of n takes blocks i, i + n, i + 2n and so on.
// Two turns pass from block to block: reading, and folding. Whoever holds a turn does its
// work without the lock; the lock only guards the turns and the end of the work.
class OrderedCutting {
  public:
    OrderedCutting(BlockReader& reader, std::string_view first_lines, std::uint8_t code,
                   char separator, const std::function<void(std::span<const Tick>)>& fold,
                   unsigned cutters)
        : reader_(reader),
          first_lines_(first_lines),
          code_(code),
          separator_(separator),
          fold_(fold),
          cutters_(cutters),
          stride_(std::max(cutters, 1u)) {}

    // Cuts on the calling thread when there are no cutters.
    void run() {
        if (cutters_ == 0) {
            work(0);
        } else {
            std::vector<std::jthread> threads;
            try {
                for (unsigned i = 0; i < cutters_; ++i)
                    threads.emplace_back([this, i] { work(i); });
            } catch (...) {
                stop(std::current_exception());
            }
        }  // joined here
        if (failure_) std::rethrow_exception(failure_);
    }

  private:
    void work(std::uint64_t number) noexcept {
        LineBlock block;
        std::vector<Tick> ticks;
        try {
            for (;; number += stride_) {
                std::string_view text;
                std::exception_ptr failure;
                if (!read_in_turn(number, block, text, failure)) return;
                ticks.clear();
                if (!failure) cut(text, ticks, failure);
                if (!fold_in_turn(number, ticks, failure)) return;
            }
        } catch (...) {
            stop(std::current_exception());
        }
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

    void cut(std::string_view text, std::vector<Tick>& ticks, std::exception_ptr& failure) const {
        try {
            cut_lines(code_, text, separator_, ticks);
        } catch (...) {
            failure = std::current_exception();
        }
    }

    // Folds the ticks and ends the work at a failure; false if it ended.
    bool fold_in_turn(std::uint64_t number, std::span<const Tick> ticks,
                      std::exception_ptr failure) {
        if (!wait_for(fold_turn_, number)) return false;
        try {
            if (!ticks.empty()) fold_(ticks);
        } catch (...) {
            failure = std::current_exception();  // comes before anything later in the block
        }
        if (failure) stop(failure);
        pass(fold_turn_, number);
        return !failure;
    }

    // False if the work was stopped instead.
    bool wait_for(const std::uint64_t& turn, std::uint64_t number) {
        std::unique_lock lock(mutex_);
        turn_passed_.wait(lock, [&] { return stopped_ || turn == number; });
        return !stopped_;
    }

    void pass(std::uint64_t& turn, std::uint64_t number) {
        {
            std::lock_guard lock(mutex_);
            turn = number + 1;
        }
        turn_passed_.notify_all();
    }

    // The first failure is the one thrown.
    void stop(std::exception_ptr failure) {
        {
            std::lock_guard lock(mutex_);
            if (!failure_) failure_ = failure;
            stopped_ = true;
        }
        turn_passed_.notify_all();
    }

    BlockReader& reader_;
    const std::string_view first_lines_;
    const std::uint8_t code_;
    const char separator_;
    const std::function<void(std::span<const Tick>)>& fold_;
    const unsigned cutters_;
    const unsigned stride_;
    bool reading_done_ = false;  // used only by the holder of the reading turn

    std::mutex mutex_;
    std::condition_variable turn_passed_;
    std::uint64_t read_turn_ = 0;
    std::uint64_t fold_turn_ = 0;
    bool stopped_ = false;
    std::exception_ptr failure_;
};

}  // namespace

unsigned default_cutters() {
    unsigned cores = std::thread::hardware_concurrency();
    return cores < 2 ? 0 : std::min(cores, 4u);
}

void cut_and_fold(BlockReader& reader, std::string_view first_lines, std::uint8_t code,
                  char separator, const std::function<void(std::span<const Tick>)>& fold,
                  unsigned cutters) {
    OrderedCutting(reader, first_lines, code, separator, fold, cutters).run();
}

}  // namespace vellaro
