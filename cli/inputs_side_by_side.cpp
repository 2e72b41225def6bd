/*
 * Converts a range of inputs on several threads and reports the outcomes in input order. Each
 * thread takes the next free index under one mutex, converts that input unlocked and stores the
 * outcome in its slot. The calling thread reports after each input of its own, as far as the slots
 * are filled without a gap, and once more after joining the helpers.
 */
#include "cli/inputs_side_by_side.h"

#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

#include "vellaro/failure.h"

namespace vellaro::cli {
namespace {

class SideBySide {
  public:
    SideBySide(std::size_t first, std::size_t last, const ConvertInput& convert,
               const ReportInput& report)
        : next_(first),
          last_(last),
          reported_(first),
          outcomes_(last - first),
          convert_(convert),
          report_(report) {}

    // Takes inputs until none is left; the calling thread reports as it goes.
    void work(RunBuffers& buffers, bool reporting) {
        for (std::optional<std::size_t> i = take(); i; i = take()) {
            InputOutcome outcome;
            try {
                outcome = convert_(*i, buffers);
            } catch (...) {
                // An exception leaving a helper's thread function would end the process; here it
                // becomes that input's failed outcome.
                outcome = InputOutcome{false, {current_failure_message()}};
            }
            {
                std::lock_guard lock(mutex_);
                outcomes_[*i - first()] = std::move(outcome);
            }
            if (reporting) report_known();
        }
    }

    // Reports, in order, every outcome known from the last reported one on.
    void report_known() {
        for (;;) {
            InputOutcome outcome;
            {
                std::lock_guard lock(mutex_);
                // With inputs 0 and 2 done but not 1, reporting stops after 0 until 1 is in.
                if (reported_ == last_ || !outcomes_[reported_ - first()]) return;
                // Moved out so that the report runs without the lock, while the helpers go on.
                outcome = std::move(*outcomes_[reported_ - first()]);
            }
            report_(reported_++, outcome);
        }
    }

  private:
    // Derived from the slots, whose number stays fixed, since next_ and reported_ move on.
    std::size_t first() const { return last_ - outcomes_.size(); }

    std::optional<std::size_t> take() {
        std::lock_guard lock(mutex_);
        if (next_ == last_) return std::nullopt;
        return next_++;
    }

    std::mutex mutex_;
    std::size_t next_;
    const std::size_t last_;
    std::size_t reported_;  // touched by the calling thread only
    std::vector<std::optional<InputOutcome>> outcomes_;
    const ConvertInput& convert_;
    const ReportInput& report_;
};

}  // namespace

void convert_side_by_side(std::size_t first, std::size_t last, unsigned workers, RunBuffers& own,
                          const ConvertInput& convert, const ReportInput& report) {
    SideBySide inputs(first, last, convert, report);
    // Declared after inputs, so that an exception from the report still joins the threads before
    // the state they use is destroyed.
    std::vector<std::jthread> helpers;
    // Counts from 1 for the calling thread: 8 workers and 3 inputs start 2 helpers.
    for (unsigned i = 1; i < workers && i < last - first; ++i) {
        try {
            helpers.emplace_back([&inputs] {
                RunBuffers buffers;
                inputs.work(buffers, false);
            });
        } catch (const std::exception&) {
            break;  // the threads that started, and this one, do the work
        }
    }
    inputs.work(own, true);
    for (std::jthread& helper : helpers) helper.join();
    // Helpers may have finished inputs after the calling thread last reported.
    inputs.report_known();
}

}  // namespace vellaro::cli
