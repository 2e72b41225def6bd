#include "cli/side_by_side.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>
#include <vector>

#include "cli/inputs_side_by_side.h"
#include "vellaro/failure.h"

namespace vellaro::cli {
namespace {

using Kind = NameOnDisk::Kind;

// The identities are invented: what matters is which of them are equal. The default size has to
// stay below side_by_side_size_limit, or the cases that expect true would fail.
NameOnDisk file(const char* identity, unsigned long long size = 1000) {
    return {Kind::regular, size, identity};
}
NameOnDisk missing(const char* identity) {
    return {Kind::missing, 0, identity};
}

TEST(SideBySidePlan, OnlySmallRegularInputsWhoseNamesAreNoOtherName) {
    const NameOnDisk unknown{};
    const NameOnDisk folder{Kind::other, 0, "9:1"};
    // The three lists run in parallel: inputs[i] is written to outputs[i], and allowed[i] is the
    // answer for that pair.
    struct Case {
        const char* what;
        std::vector<NameOnDisk> inputs;
        std::vector<NameOnDisk> outputs;
        std::vector<bool> allowed;
    };
    // A clash bars both sides. In "an output that is another input", input 0 would write 1:2 while
    // input 1 reads it, so both get false, and input 2, which shares no name, keeps true. The size
    // limit itself is already too large: one byte less is allowed.
    const Case cases[] = {
        {"distinct files and new outputs",
         {file("1:1"), file("1:2"), file("1:3")},
         {missing("1:0/a"), missing("1:0/b"), file("1:9")},
         {true, true, true}},
        {"the largest small input and the first too large",
         {file("1:1", side_by_side_size_limit - 1), file("1:2", side_by_side_size_limit)},
         {missing("1:0/a"), missing("1:0/b")},
         {true, false}},
        {"two inputs, one output",
         {file("1:1"), file("1:2")},
         {missing("1:0/a"), missing("1:0/a")},
         {false, false}},
        {"one input twice",
         {file("1:1"), file("1:1")},
         {missing("1:0/a"), missing("1:0/b")},
         {false, false}},
        {"an output that is another input",
         {file("1:1"), file("1:2"), file("1:3")},
         {file("1:2"), missing("1:0/b"), missing("1:0/c")},
         {false, false, true}},
        {"an output that is its own input",
         {file("1:1"), file("1:2")},
         {file("1:1"), missing("1:0/b")},
         {false, true}},
        {"names that cannot be told",
         {unknown, file("1:2"), file("1:3")},
         {missing("1:0/a"), unknown, missing("1:0/c")},
         {false, false, true}},
        {"a folder as input or as output",
         {folder, file("1:2"), file("1:3")},
         {missing("1:0/a"), NameOnDisk{Kind::other, 0, "9:2"}, missing("1:0/c")},
         {false, false, true}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(side_by_side_inputs(c.inputs, c.outputs), c.allowed) << c.what;
    }
}

// Inputs that take longer the earlier they come, so that later ones finish first.
InputOutcome slower_when_earlier(std::size_t i, std::size_t count) {
    // With a count of 43, input 3 sleeps 8000 microseconds and input 42 only 200. i must stay
    // below count, as the unsigned subtraction would wrap round.
    std::this_thread::sleep_for(std::chrono::microseconds(200 * (count - i)));
    if (i % 3 == 0) return InputOutcome{false, {"failed " + std::to_string(i)}};
    return InputOutcome{true, {}};
}

// The outcome as one text: "" for a conversion that said nothing.
std::string said(const InputOutcome& outcome) {
    return outcome.lines.empty() ? "" : outcome.lines.front();
}

TEST(ConvertSideBySide, EveryInputOnceReportedInOrderOnTheCallingThread) {
    // The range is half open: inputs 3 to 42, forty in all. Starting above 0 shows that callbacks
    // get the input's own number, not its place in the range.
    constexpr std::size_t first = 3, last = 43;
    for (unsigned workers : {1u, 2u, 3u, 8u}) {
        // Atomic because several workers may count at once. Sized by last, not by the length of
        // the range, so that a call for an input before first is seen too.
        std::vector<std::atomic<int>> conversions(last);
        std::vector<std::size_t> reported;
        std::vector<std::string> failures;
        const std::thread::id caller = std::this_thread::get_id();
        bool elsewhere = false;
        RunBuffers own;
        convert_side_by_side(
            first, last, workers, own,
            [&](std::size_t i, RunBuffers&) {
                ++conversions[i];
                return slower_when_earlier(i, last);
            },
            [&](std::size_t i, const InputOutcome& outcome) {
                // The report callback changes plain variables without a lock, which holds only
                // while it runs on the calling thread. One call from another thread leaves
                // elsewhere true to the end.
                elsewhere = elsewhere || std::this_thread::get_id() != caller;
                reported.push_back(i);
                failures.push_back(said(outcome));
                EXPECT_EQ(outcome.converted, i % 3 != 0) << "input " << i;
            });
        std::vector<std::size_t> in_order(last - first);
        for (std::size_t i = 0; i < in_order.size(); ++i) in_order[i] = first + i;
        EXPECT_EQ(reported, in_order) << workers << " workers";
        // Inputs 0 to 2 must stay at zero and the rest reach exactly one, so both a skipped input
        // and one taken by two workers show up.
        for (std::size_t i = 0; i < last; ++i) {
            EXPECT_EQ(conversions[i], i < first ? 0 : 1) << "input " << i;
        }
        for (std::size_t k = 0; k < failures.size(); ++k) {
            const std::size_t i = reported[k];
            EXPECT_EQ(failures[k], i % 3 == 0 ? "failed " + std::to_string(i) : "");
        }
        EXPECT_FALSE(elsewhere);
    }
}

// A conversion that throws is reported with its message, and the others still run.
TEST(ConvertSideBySide, AThrownFailureIsThatInputsOutcome) {
    // The filler tells an input that was never reported from one reported without a message, which
    // gives "".
    std::vector<std::string> failures(4, "not reported");
    RunBuffers own;
    convert_side_by_side(
        0, 4, 2, own,
        [](std::size_t i, RunBuffers&) {
            if (i == 1) throw Failure("Disk full");
            return InputOutcome{true, {}};
        },
        [&](std::size_t i, const InputOutcome& outcome) {
            failures[i] = said(outcome);
            EXPECT_EQ(outcome.converted, i != 1);
        });
    EXPECT_EQ(failures, (std::vector<std::string>{"", "Disk full", "", ""}));
}

}  // namespace
}  // namespace vellaro::cli
