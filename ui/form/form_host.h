#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "vellaro/conversion_run.h"
#include "vellaro/run_report.h"

namespace vellaro::form {

// What the conversion reads from a window's controls and shows through its boxes. Names are
// in the encoding the engine opens files with (UTF-8 on Windows).
class FormView {
  public:
    virtual ~FormView() = default;

    virtual std::string input_name() = 0;
    virtual std::string output_name() = 0;
    virtual std::string period_text() = 0;
    virtual bool last_bar_checked() = 0;

    // Shown with the normal cursor, even in the middle of a run.
    virtual bool ask_yes_no(std::string_view text, std::string_view caption) = 0;
    virtual void inform(std::string_view text, std::string_view caption) = 0;
};

// What the window tells of lines that end with LF alone: it has no control that reads them.
inline constexpr std::string_view lone_lf_advice =
    "convertirlo con vellaro-convert --lf o nella pagina web, che leggono anche un LF da solo "
    "come fine riga";

// The completion box's text: the run's own, then the warnings of its report, one a line.
std::string completion_text(std::string_view text, const RunReport& report);

// The conversion's host for a window: each setting is read from its control at the step
// that uses it, never kept. The completion box also says what `report` warns of.
class FormHost final : public ConversionHost {
  public:
    explicit FormHost(FormView& view, const RunReport* report = nullptr)
        : view_(view), report_(report) {}

    NamedFile input_file() override { return NamedFile{view_.input_name(), false}; }
    NamedFile output_file() override { return NamedFile{view_.output_name(), false}; }
    int period_minutes() override;
    bool last_bar_wanted() override { return view_.last_bar_checked(); }
    bool ask_yes_no(std::string_view text, std::string_view caption) override {
        return view_.ask_yes_no(text, caption);
    }
    void inform(std::string_view text, std::string_view caption) override;

  private:
    FormView& view_;
    const RunReport* report_;
};

// The convert button: converts the view's input into its output, which takes the place of
// an existing file only once complete, so that a failure leaves that file as it was.
void convert(FormView& view, std::uint8_t& layout_code);

// The error box's text for the failure being handled (inside a catch block only): its
// message with the full stop rule, and beneath it the input line that failed, if any.
std::string error_box_text();

}  // namespace vellaro::form
