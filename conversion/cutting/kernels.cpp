// The table of kernels and the choice among them.
#include <array>

#include "kernel.h"
#include "kernels.h"
#include "vellaro/failure.h"
#include "vellaro/shown_text.h"

namespace vellaro {
namespace {

// Fills the supported slot of kernels that need no processor check, so callers can call it on each
// entry without testing for null.
bool always() noexcept {
    return true;
}

// Best last.
const std::array<CuttingKernel, 3> kernel_table = {{
    {"line-by-line", always, kernels::line_by_line},
    {"scanner", always, kernels::scanner},
    {"avx2", kernels::avx2_supported, kernels::avx2},
}};

}  // namespace

std::span<const CuttingKernel> cutting_kernels() noexcept {
    return kernel_table;
}

// The pointers lead into the static table, in its order, and stay valid after the vector is gone.
std::vector<const CuttingKernel*> supported_kernels() {
    std::vector<const CuttingKernel*> kernels;
    for (const CuttingKernel& kernel : kernel_table) {
        if (kernel.supported()) kernels.push_back(&kernel);
    }
    return kernels;
}

const CuttingKernel& best_kernel() noexcept {
    // Chosen on the first call and kept; later calls only read the pointer.
    static const CuttingKernel* const best = [] {
        const CuttingKernel* found = &kernel_table[0];
        for (const CuttingKernel& kernel : kernel_table) {
            // No break here: a later supported entry replaces an earlier one, so the table's order
            // decides. Without AVX2 the loop ends on "scanner".
            if (kernel.supported()) found = &kernel;
        }
        return found;
    }();
    return *best;
}

std::string kernel_names(std::span<const CuttingKernel* const> kernels) {
    std::string names;
    for (const CuttingKernel* kernel : kernels) {
        if (!names.empty()) names += ", ";
        names += kernel->name;
    }
    return names;
}

// Matches the name exactly; a known kernel this processor can't run and an unknown name fail with
// different messages.
const CuttingKernel& kernel_named(std::string_view name) {
    for (const CuttingKernel& kernel : kernel_table) {
        if (kernel.name != name) continue;
        if (kernel.supported()) return kernel;
        throw Failure("questo processore non esegue il nucleo di taglio '" + std::string(name) +
                      "'; esegue: " + kernel_names(supported_kernels()));
    }
    // Lists the whole table, including kernels this processor can't run, unlike the failure above.
    std::vector<const CuttingKernel*> all;
    for (const CuttingKernel& kernel : kernel_table) all.push_back(&kernel);
    std::string message = "nessun nucleo di taglio si chiama '";
    append_shown_field(message, name);
    throw Failure(message + "'; i nuclei sono: " + kernel_names(all));
}

}  // namespace vellaro
