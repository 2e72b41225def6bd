#pragma once

// Data lines that cut into ticks, but most likely not as their writer meant: worked out for
// a block by the thread that cut it. The ticks stay as they are; only the run's warnings tell.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "layouts.h"

namespace vellaro {

struct OddLines {
    static constexpr std::size_t none = ~std::size_t{0};

    // The lines of one kind: how many, and the index of the first among the block's ticks.
    struct Kind {
        std::uint64_t count = 0;
        std::size_t first = none;

        void note(std::size_t line) noexcept {
            if (count++ == 0) first = line;
        }
    };

    Kind lone_lf;         // a LF that ends no line: the lines it ends are read as one
    Kind unquoted_price;  // quoted layout: a price field without its quotes, or split by a comma
    Kind price_without_digits;  // read as 0
    Kind time_without_digits;   // read as 00:00
    Kind time_not_in_form;      // an hour or minute not of two digits, some digit among them

    bool any() const noexcept {
        return lone_lf.count + unquoted_price.count + price_without_digits.count +
                   time_without_digits.count + time_not_in_form.count !=
               0;
    }
};

// The odd lines among those of text, which were cut into ticks, in order (as many as there
// are ticks: a line that failed to cut has none); `times_go_back` when some tick is earlier
// than the one before it. Most blocks have none, and cost a look at their bytes and prices,
// and at whether their cut read a time the unusual way (unusual_time_read, which this
// clears); the lines are split and looked at one by one only where those show that some may
// be odd.
OddLines odd_lines_of(std::span<const Tick> ticks, std::string_view text, LayoutFamily family,
                      bool times_go_back);

// Whether text may hold a LF that no CR comes right before or, `quoted`, a comma that no
// quote does: the look at a block's bytes, many at a time where the processor can (best), 16
// at a time (narrow, on x86 processors) or one by one (single), which the tests compare.
enum class ByteSteps { best, narrow, single };
bool may_hold_odd_bytes(std::string_view text, bool quoted,
                        ByteSteps steps = ByteSteps::best) noexcept;

}  // namespace vellaro
