#pragma once

#include <string>
#include <vector>

#include "vellaro/conversion_run.h"

namespace vellaro::testing {

struct ShownBox {
    std::string text;
    std::string caption;
    bool operator==(const ShownBox&) const = default;
};

// A conversion host with settings set by the test, answering the question as told and
// recording every box the run shows.
class ScriptedHost : public ConversionHost {
  public:
    std::string input;
    std::string output;
    int period = 5;
    bool last_bar = true;
    bool answer_yes = true;

    std::vector<ShownBox> questions;
    std::vector<ShownBox> informations;

    NamedFile input_file() override { return NamedFile{input}; }
    NamedFile output_file() override { return NamedFile{output}; }
    int period_minutes() override { return period; }
    bool last_bar_wanted() override { return last_bar; }
    bool ask_yes_no(std::string_view text, std::string_view caption) override {
        questions.push_back({std::string(text), std::string(caption)});
        return answer_yes;
    }
    void inform(std::string_view text, std::string_view caption) override {
        informations.push_back({std::string(text), std::string(caption)});
    }

    // Runs the conversion; gives the failure's message, or "" on success.
    std::string run(std::uint8_t& layout_code);
};

}  // namespace vellaro::testing
