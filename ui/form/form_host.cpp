/*
 * Connects a window to the conversion engine: convert wraps the view in a FormHost, which the
 * engine asks for settings and boxes, and lends one report to both. The failure text is built
 * apart, from the exception in flight.
 */
#include "form_host.h"

#include <exception>

#include "form_rules.h"
#include "vellaro/failure.h"

namespace vellaro::form {

std::string completion_text(std::string_view text, const RunReport& report) {
    std::string shown(text);
    const std::vector<std::string> warnings = warning_lines(report, lone_lf_advice);
    if (!warnings.empty()) shown += '\n';
    for (const std::string& warning : warnings) shown += "\nAvviso: " + warning + ".";
    return shown;
}

int FormHost::period_minutes() {
    return period_value(view_.period_text());
}

void FormHost::inform(std::string_view text, std::string_view caption) {
    if (!report_) return view_.inform(text, caption);
    view_.inform(completion_text(text, *report_), caption);
}

void convert(FormView& view, std::uint8_t& layout_code) {
    // Must outlive the host, which keeps only its address.
    RunReport report;
    FormHost host(view, &report);
    RunBuffers buffers;
    RunOptions options;
    options.placement = OutputPlacement::whole;
    run_conversion(host, layout_code, buffers, options, &report);
}

std::string error_box_text() {
    std::string text = with_full_stop(current_failure_message());
    try {
        // Rethrowing gives the current exception back its type; with none in flight, a bare throw
        // ends the program.
        throw;
    } catch (const Failure& failure) {
        if (failure.line() != 0) text += "\nRiga " + std::to_string(failure.line()) + ".";
    } catch (...) {
        // Only the engine's failures know a line.
    }
    return text;
}

}  // namespace vellaro::form
