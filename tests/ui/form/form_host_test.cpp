// The conversion's host reads every setting from the form when it is asked for it.
#include "ui/form/form_host.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vellaro::form {
namespace {

struct FakeView final : FormView {
    std::string input = "in.txt", output = "out.tx2", period = "5";
    bool last_bar = true;
    bool answer = false;
    std::vector<std::string> shown;

    void record(char box, std::string_view text, std::string_view caption) {
        std::string entry(1, box);
        shown.push_back(entry.append(caption).append(":").append(text));
    }

    std::string input_name() override { return input; }
    std::string output_name() override { return output; }
    std::string period_text() override { return period; }
    bool last_bar_checked() override { return last_bar; }
    bool ask_yes_no(std::string_view text, std::string_view caption) override {
        record('?', text, caption);
        return answer;
    }
    void inform(std::string_view text, std::string_view caption) override {
        record('i', text, caption);
    }
};

TEST(FormHost, ReadsEachSettingWhenAskedAndPassesTheBoxesOn) {
    FakeView view;
    FormHost host(view);
    view.input = "C:\\dati\\citt\xC3\xA0.txt";
    EXPECT_EQ(host.input_file().name, view.input);
    EXPECT_FALSE(host.input_file().standard_stream);
    view.output = "x.tx2";
    EXPECT_EQ(host.output_file().name, "x.tx2");
    view.period = "12";
    EXPECT_EQ(host.period_minutes(), 12);
    view.period = "dodici";
    EXPECT_EQ(host.period_minutes(), 0);
    view.last_bar = false;
    EXPECT_FALSE(host.last_bar_wanted());

    EXPECT_FALSE(host.ask_yes_no("Sovrascrivere?", "Conferma"));
    view.answer = true;
    EXPECT_TRUE(host.ask_yes_no("Ancora?", "Conferma"));
    host.inform("Fatto", "Fine");
    EXPECT_EQ(view.shown, (std::vector<std::string>{"?Conferma:Sovrascrivere?", "?Conferma:Ancora?",
                                                    "iFine:Fatto"}));
}

}  // namespace
}  // namespace vellaro::form
