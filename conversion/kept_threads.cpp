#include "kept_threads.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

namespace vellaro {

// The threads kept for the process, each waiting for work offered or running it. They are
// never ended: waiting, they cost no more than their stacks, and the process's end ends them.
class KeptThreads {
  public:
    // Those of this process. A forked child has none of its parent's threads, only their
    // count, and their lock may have been held at the fork: it starts threads of its own.
    static KeptThreads& of_this_process() {
        static std::atomic<KeptThreads*> kept = nullptr;
        KeptThreads* threads = kept.load();
        const std::uint64_t process = this_process();
        while (threads == nullptr || threads->process_ != process) {
            auto* own = new KeptThreads(process, threads);
            if (kept.compare_exchange_strong(threads, own)) return *own;
            delete own;  // another thread of the child made them first
        }
        return *threads;
    }

    void offer(Helpers& helpers) {
        unsigned starting = 0;
        {
            std::lock_guard lock(mutex_);
            offers_.push_back(&helpers);
            room_ += helpers.room_;
            if (room_ > free_) starting = std::min(helpers.room_, room_ - free_);
            free_ += starting;
        }
        for (unsigned i = 0; i < helpers.room_; ++i) offered_.notify_one();
        for (unsigned i = 0; i < starting; ++i) {
            try {
                std::thread([this] { serve(); }).detach();
            } catch (...) {
                // Fewer helpers than wanted, or none: the work is the same, only slower.
                std::lock_guard lock(mutex_);
                free_ -= starting - i;
                return;
            }
        }
    }

    void withdraw(Helpers& helpers) noexcept {
        std::unique_lock lock(mutex_);
        if (helpers.room_ > 0) {
            offers_.erase(std::find(offers_.begin(), offers_.end(), &helpers));
            room_ -= helpers.room_;
            helpers.room_ = 0;
        }
        helpers.ended_.wait(lock, [&] { return helpers.running_ == 0; });
    }

  private:
    KeptThreads(std::uint64_t process, KeptThreads* forked_from) noexcept
        : process_(process), forked_from_(forked_from) {}
    ~KeptThreads() = default;

    // A kept thread's life: the oldest offer with room first.
    void serve() noexcept {
        std::unique_lock lock(mutex_);
        for (;;) {
            offered_.wait(lock, [&] { return !offers_.empty(); });
            Helpers& helpers = *offers_.front();
            if (--helpers.room_ == 0) offers_.erase(offers_.begin());
            --room_;
            --free_;
            ++helpers.running_;
            lock.unlock();
            helpers.work_();
            lock.lock();
            ++free_;
            // Under the lock: the caller, once it sees none running, may end `helpers`.
            if (--helpers.running_ == 0) helpers.ended_.notify_all();
        }
    }

    const std::uint64_t process_;
    [[maybe_unused]] KeptThreads* const forked_from_;  // the parent's, kept reachable: never used
    std::mutex mutex_;
    std::condition_variable offered_;
    std::vector<Helpers*> offers_;  // those with room, oldest first
    unsigned room_ = 0;             // the helpers they still take, together
    unsigned free_ = 0;             // threads running no work, started ones included
};

Helpers::Helpers(unsigned helpers, const std::function<void()>& work)
    : work_(work), room_(helpers) {
    if (room_ == 0) return;
    threads_ = &KeptThreads::of_this_process();
    threads_->offer(*this);
}

void Helpers::finish() noexcept {
    if (threads_ == nullptr) return;
    threads_->withdraw(*this);
    threads_ = nullptr;
}

}  // namespace vellaro
