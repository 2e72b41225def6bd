#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include <memory>

#include "vellaro/blocks.h"
#include "vellaro/named_file.h"
#include "vellaro/run_report.h"

namespace vellaro {

// What a conversion run needs from its caller. Each setting is asked for at the step that
// uses it, never kept.
class ConversionHost {
  public:
    virtual ~ConversionHost() = default;

    virtual NamedFile input_file() = 0;
    virtual NamedFile output_file() = 0;
    virtual int period_minutes() = 0;
    virtual bool last_bar_wanted() = 0;

    // A modal question with Yes and No; true for Yes.
    virtual bool ask_yes_no(std::string_view text, std::string_view caption) = 0;
    // A modal information box with OK.
    virtual void inform(std::string_view text, std::string_view caption) = 0;
};

struct CuttingKernel;

// What a run reads into, cuts into and writes from. A caller that converts many inputs one
// after another keeps one, which spares each run fresh memory to allocate and fault in.
class RunBuffers {
  public:
    RunBuffers();
    ~RunBuffers();
    RunBuffers(RunBuffers&&) noexcept;
    RunBuffers& operator=(RunBuffers&&) noexcept;

    struct Parts;  // the engine's own
    Parts& parts() noexcept { return *parts_; }

  private:
    std::unique_ptr<Parts> parts_;
};

// Whether a run sets the process-wide decimal separator for its layout while it lasts. Runs
// side by side leave it alone: every parse and format is given the layout's own separator,
// and runs that each set and put back one shared value would race on it.
enum class SeparatorUse { process_wide, this_run_only };

// How an output takes the place of an existing file of its name. `in_place` truncates it
// at once and writes into it, so that a failure leaves the lines written before it. `whole`
// writes a new file beside it and puts that in its place only once it is complete, so that
// until then, and after any failure, the old file (or its absence) stands.
enum class OutputPlacement { in_place, whole };

// How a run does its work; none of it changes the bytes a complete run writes. The window
// sets only `placement`; the command line, tests, fuzz targets and benchmarks set the rest.
struct RunOptions {
    static constexpr unsigned automatic = ~0u;

    OutputPlacement placement = OutputPlacement::in_place;
    // A whole output is written to the disk before it takes its place.
    bool sync_to_disk = false;
    // A LF that does not follow a CR ends a line too, as a CR LF would.
    bool lone_lf_ends_line = false;

    SeparatorUse separator_use = SeparatorUse::process_wide;
    // The cutting kernel; null for the best this processor runs.
    const CuttingKernel* kernel = nullptr;
    // Bytes read at a time; 0 sizes the blocks for the input, up to 128 KiB.
    std::size_t block_size = 0;
    // Threads that cut blocks once serial_blocks are done: automatic for this machine's.
    unsigned cutters = automatic;
    unsigned serial_blocks = default_serial_blocks;
    GiveWay give_way = GiveWay::when_held_off;
};

// Converts the host's input file into its output file. A failure leaves as a Failure after
// the decimal separator is put back and both files are closed; `layout_code` is the
// caller's Formato, set by the recognition of the first line.
void run_conversion(ConversionHost& host, std::uint8_t& layout_code);
void run_conversion(ConversionHost& host, std::uint8_t& layout_code, RunBuffers& buffers,
                    const RunOptions& options = {});
// The same, filling `report` (when not null) with what the run saw, as far as it got. A
// failure of a data line carries its line number.
void run_conversion(ConversionHost& host, std::uint8_t& layout_code, RunBuffers& buffers,
                    const RunOptions& options, RunReport* report);

}  // namespace vellaro
