// One conversion run for the page's worker, on the files its file layer mounted: the input
// read in slices from the user's file, the output in memory until the page downloads it.
#include <emscripten/emscripten.h>

#include <cstdint>
#include <string>

#include "json_text.h"
#include "ui/form/form_host.h"
#include "ui/form/form_rules.h"
#include "vellaro/conversion_run.h"
#include "vellaro/failure.h"
#include "vellaro/run_report.h"

namespace {

using namespace vellaro;

// The page's form as the run reads it: the settings the worker was given.
class PageView final : public form::FormView {
  public:
    PageView(std::string input, std::string output, std::string period_text, bool last_bar)
        : input_(std::move(input)),
          output_(std::move(output)),
          period_text_(std::move(period_text)),
          last_bar_(last_bar) {}

    std::string input_name() override { return input_; }
    std::string output_name() override { return output_; }
    std::string period_text() override { return period_text_; }
    bool last_bar_checked() override { return last_bar_; }

    // The worker writes into a folder of its own that it empties first, and the browser
    // names a download that would replace a file: nothing is overwritten to ask about.
    bool ask_yes_no(std::string_view, std::string_view) override { return true; }
    void inform(std::string_view text, std::string_view caption) override {
        informed_text = text;
        informed_caption = caption;
    }

    std::string informed_text;
    std::string informed_caption;

  private:
    std::string input_, output_, period_text_;
    bool last_bar_;
};

std::string result;  // what the last run gave; the worker copies it out at once

// What the page says about lines that end with LF alone.
constexpr const char* lone_lf_advice =
    "convertirlo di nuovo spuntando «Anche un LF da solo termina una riga» sotto la finestra";

std::string outcome(bool done, std::string_view text, std::string_view caption, int layout,
                    const RunReport& report) {
    std::string out = "{\"done\":";
    out += done ? "true" : "false";
    out += ",\"text\":";
    web::append_json_string(out, text);
    out += ",\"caption\":";
    web::append_json_string(out, caption);
    out += ",\"layout\":" + std::to_string(layout);
    out += ",\"bars\":" + std::to_string(report.bars_written);
    out += ",\"warnings\":[";
    if (done) {
        for (const std::string& warning : warning_lines(report, lone_lf_advice)) {
            if (out.back() == '"') out += ',';
            web::append_json_string(out, warning);
        }
    }
    out += "]}";
    return out;
}

}  // namespace

extern "C" {

// Converts input into output with the form's settings; a LF alone ends a line too when
// lone_lf_ends_line is set. Gives {"done", "text" (the completion box's text, or the
// failure's message with its full stop), "caption", "layout", "bars" (bar lines written),
// "warnings" (the command line's, for a completed run)}.
EMSCRIPTEN_KEEPALIVE const char* vellaro_convert(const char* input, const char* output,
                                                 const char* period_text, int last_bar,
                                                 int lone_lf_ends_line) {
    static RunBuffers buffers;  // kept from run to run, as the command line keeps one
    PageView view(input, output, period_text, last_bar != 0);
    form::FormHost host(view);
    RunOptions options;
    options.lone_lf_ends_line = lone_lf_ends_line != 0;
    RunReport report;
    std::uint8_t layout = 0;
    try {
        run_conversion(host, layout, buffers, options, &report);
        result = outcome(true, view.informed_text, view.informed_caption, layout, report);
    } catch (...) {
        // The error box's caption is the program's title, as the window makes it.
        result = outcome(false, with_full_stop(current_failure_message()),
                         form::application_title("Vellaro"), layout, report);
    }
    return result.c_str();
}

}  // extern "C"
