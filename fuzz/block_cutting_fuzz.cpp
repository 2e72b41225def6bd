// Cutting the data lines in blocks, on worker threads or not, with each kernel this processor
// runs, against cutting the lines of the plain reading one after the other: the same ticks
// in the same order, and the same failure after the ticks of the lines before the failing
// one.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "check.h"
#include "conversion/cutting/kernel.h"
#include "conversion/input_ticks.h"
#include "conversion/layouts.h"
#include "conversion/line_blocks.h"
#include "conversion/parallel_cutting.h"
#include "conversion/tick_watch.h"
#include "memory_file.h"
#include "reference_lines.h"
#include "vellaro/failure.h"
#include "vellaro/run_report.h"

using namespace vellaro;
using namespace vellaro::fuzz;

namespace {

// A tick with its own copies of the texts, printable for a report.
std::string describe(const Tick& tick) {
    char numbers[96];
    std::snprintf(numbers, sizeof numbers, " %.17g %.17g %.17g", tick.time, tick.price,
                  tick.volume);
    return printable(tick.name) + " " + printable(tick.date) + numbers;
}

struct Cut {
    std::vector<std::string> ticks;
    std::string message;                // empty when every line cut
    std::vector<std::string> warnings;  // of the ticks' order and odd lines, cut in blocks
};

Cut cut_one_by_one(const std::vector<std::string>& lines, const Layout& layout) {
    Cut cut;
    try {
        for (std::size_t i = 1; i < lines.size(); ++i) {
            cut.ticks.push_back(describe(layout.cut(lines[i])));
        }
    } catch (const Failure& failure) {
        cut.message = failure.message();
    }
    return cut;
}

// Read as a run reads it: the first line tells the layout.
Cut cut_in_blocks(const MemoryFile& file, const RunOptions& options, const Layout& layout) {
    InputFile input = InputFile::open(file.named_file());
    LineBlock first_block;
    CuttingWorkspace workspace;
    InputTicks ticks(input, options, first_block, workspace);
    Cut cut;
    RunReport report;
    TickWatch watch(report);
    std::uint64_t lines = 0;
    try {
        std::uint8_t code = 0;
        if (&ticks.read_layout(code, [](std::string_view) {}) != &layout) {
            property_failed("the layout was not recognised");
        }
        ticks.fold(
            layout,
            [&](std::span<const Tick> folded, const TickOrder& order) {
                watch.see(folded, order, lines + 2);
                lines += folded.size();
                for (const Tick& tick : folded) cut.ticks.push_back(describe(tick));
            },
            true);
    } catch (const Failure& failure) {
        cut.message = failure.message();
    }
    cut.warnings = warning_lines(report, "");
    return cut;
}

void compare(const Cut& got, const Cut& expected, std::string_view input,
             const CuttingKernel& kernel, std::size_t block_size, unsigned cutters,
             unsigned serial_blocks) {
    const std::string where = "input " + printable(input) + ", kernel " + std::string(kernel.name) +
                              ", blocks of " + std::to_string(block_size) + ", " +
                              std::to_string(cutters) + " cutters after " +
                              std::to_string(serial_blocks) + " serial blocks";
    if (got.message != expected.message) {
        property_failed(where + ": message " + printable(got.message) + ", expected " +
                        printable(expected.message));
    }
    if (got.ticks != expected.ticks) {
        std::string report = where + ": " + std::to_string(got.ticks.size()) + " ticks, expected " +
                             std::to_string(expected.ticks.size());
        for (std::size_t i = 0; i < got.ticks.size() && i < expected.ticks.size(); ++i) {
            if (got.ticks[i] != expected.ticks[i]) {
                report += "\n first difference: " + got.ticks[i] +
                          "\n expected:         " + expected.ticks[i];
                break;
            }
        }
        property_failed(report);
    }
}

// Every kernel, whatever its blocks and threads, warns as the first did.
void compare_warnings(const Cut& got, const Cut& first, std::string_view input,
                      const CuttingKernel& kernel) {
    if (got.warnings == first.warnings) return;
    std::string report =
        "input " + printable(input) + ", kernel " + std::string(kernel.name) + ": warnings";
    for (const std::string& line : got.warnings) report += "\n " + printable(line);
    report += "\nexpected";
    for (const std::string& line : first.warnings) report += "\n " + printable(line);
    property_failed(report);
}

}  // namespace

// Says which kernels this processor runs, for fuzz/run.sh to report.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    std::fprintf(stderr, "kernels fuzzed: %s\n", kernel_names(supported_kernels()).c_str());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const Layout& layout = layout_of_code(static_cast<std::uint8_t>(1 + data[0] % 3));
    const unsigned cutters = data[1] % 4;
    const unsigned serial_blocks = data[0] / 3 % 4;
    // Blocks of a few bytes shift every line over their ends; blocks that hold the whole
    // input let whole runs of lines be cut at once, as on the wide path.
    const std::size_t block_size = data[1] & 0x80 ? 4096 : 1 + data[1] / 4 % 32;
    // The layout's own header first; the rest of the line it ends is the fuzzer's.
    std::string input(layout.code == layout::quoted ? "\"Date" : layout.header.substr(0, 7));
    input.append(reinterpret_cast<const char*>(data + 2), size - 2);

    static MemoryFile file;  // kept from input to input: a file made anew costs more
    file.reset(input);
    const Cut expected = cut_one_by_one(reference_lines(input), layout);
    static const std::vector<const CuttingKernel*> kernels = supported_kernels();
    RunOptions options;
    options.block_size = block_size;
    options.cutters = cutters;
    options.serial_blocks = serial_blocks;
    RunOptions whole;  // the reference kernel, the whole input a block, no thread
    whole.kernel = kernels.front();
    whole.block_size = 4096;
    whole.cutters = 0;
    const Cut first = cut_in_blocks(file, whole, layout);
    for (const CuttingKernel* kernel : kernels) {
        options.kernel = kernel;
        const Cut got = cut_in_blocks(file, options, layout);
        compare(got, expected, input, *kernel, block_size, cutters, serial_blocks);
        compare_warnings(got, first, input, *kernel);
    }
    return 0;
}
