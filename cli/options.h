#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace vellaro {
struct CuttingKernel;
}

namespace vellaro::cli {

struct Options {
    int period_minutes = 5;
    bool last_bar = true;
    bool overwrite = false;
    std::optional<std::string> output;
    std::vector<std::string> inputs;
    bool quiet = false;    // no warnings
    bool verbose = false;  // a summary of each input
    bool lone_lf = false;  // a LF alone ends a line too
    bool sync = false;     // each output written to the disk before it takes its place
    bool help = false;
    bool version = false;
    // The cutting kernel VELLARO_KERNEL names; null for the best this processor runs.
    const CuttingKernel* kernel = nullptr;
};

// A command line that cannot be carried out; the message says why, in Italian.
class UsageError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The arguments after the program name.
Options parse_options(const std::vector<std::string>& arguments);

}  // namespace vellaro::cli
