#pragma once

#include <string>
#include <string_view>

#include "vellaro/conversion_run.h"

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

// The conversion's host for a window: each setting is read from its control at the step
// that uses it, never kept.
class FormHost final : public ConversionHost {
  public:
    explicit FormHost(FormView& view) : view_(view) {}

    NamedFile input_file() override { return NamedFile{view_.input_name(), false}; }
    NamedFile output_file() override { return NamedFile{view_.output_name(), false}; }
    int period_minutes() override;
    bool last_bar_wanted() override { return view_.last_bar_checked(); }
    bool ask_yes_no(std::string_view text, std::string_view caption) override {
        return view_.ask_yes_no(text, caption);
    }
    void inform(std::string_view text, std::string_view caption) override {
        view_.inform(text, caption);
    }

  private:
    FormView& view_;
};

}  // namespace vellaro::form
