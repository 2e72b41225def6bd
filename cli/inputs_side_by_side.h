#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "vellaro/conversion_run.h"

namespace vellaro::cli {

// How the conversion of one input went, and the lines to tell the user of it.
struct InputOutcome {
    bool converted = false;
    std::vector<std::string> lines;
};

// Converts input i; it runs in the buffers of the thread that took the input.
using ConvertInput = std::function<InputOutcome(std::size_t i, RunBuffers& buffers)>;
// Hears of input i's outcome.
using ReportInput = std::function<void(std::size_t i, const InputOutcome& outcome)>;

// Converts inputs first to last - 1 on up to `workers` threads, the calling thread one of
// them, working in `own`; a thread the system refuses leaves the work to the others.
// Outcomes are reported on the calling thread in input order, each as soon as those before
// it are.
void convert_side_by_side(std::size_t first, std::size_t last, unsigned workers, RunBuffers& own,
                          const ConvertInput& convert, const ReportInput& report);

}  // namespace vellaro::cli
