// The description of the window that both toolkits draw.
#include "ui/form/form_layout.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "ui/form/form_rules.h"

namespace vellaro::form {
namespace {

// Checks the form's description against values written out here, without opening a window. The
// first test walks the controls in creation order and looks each one up again by name, so that
// list and lookup must agree. The others take the same list and check the tab order and the
// accelerators that the captions and buddies give. Nothing is modified, so the tests can run in
// any order.
TEST(FormLayout, ControlsInCreationOrderWithTheirPlacesAndCaptions) {
    struct Row {
        const char* name;
        Kind kind;
        int left, top, width, height;
        const char* caption;
        const char* hint;
    };
    const Row rows[] = {
        {"Label3", Kind::label, 24, 24, 28, 37, "1.", ""},
        {"Label1", Kind::label, 64, 16, 63, 13, "&File &Originale:", ""},
        {"EditIn", Kind::edit, 64, 32, 369, 21, "", ""},
        {"BtnSfogliaIn", Kind::button, 432, 32, 21, 22, "...", "Sfoglia"},
        {"Label4", Kind::label, 24, 95, 30, 37, "2.", ""},
        {"Label2", Kind::label, 64, 88, 81, 13, "File da &Generare:", ""},
        {"EditOut", Kind::edit, 64, 104, 369, 21, "", ""},
        {"BtnSfogliaOut", Kind::button, 432, 104, 21, 22, "...", "Sfoglia"},
        {"Label6", Kind::label, 24, 159, 30, 37, "3.", ""},
        {"Label7", Kind::label, 64, 170, 80, 13, "&Periodo in minuti:", ""},
        {"SpinEditPeriodo", Kind::spin_edit, 158, 167, 49, 22, "5", ""},
        {"CheckBoxUltimaBarra", Kind::check_box, 224, 170, 249, 17,
         "&Emettere ultimo periodo anche se incompleto.", ""},
        {"Label5", Kind::label, 24, 219, 30, 37, "4.", ""},
        {"BtnConverti", Kind::button, 64, 224, 75, 25, "&Vai !", "Esegue la conversione"},
    };
    // This has to stop the test on a mismatch, because the loop below indexes controls() by the
    // row number.
    ASSERT_EQ(controls().size(), std::size(rows));
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const Row& row = rows[i];
        const Control& c = controls()[i];
        EXPECT_EQ(c.name, row.name);
        EXPECT_EQ(c.kind, row.kind) << row.name;
        // Comparing the four numbers as one vector makes a failure print the whole rectangle.
        EXPECT_EQ((std::vector{c.left, c.top, c.width, c.height}),
                  (std::vector{row.left, row.top, row.width, row.height}))
            << row.name;
        EXPECT_EQ(c.caption, row.caption) << row.name;
        EXPECT_EQ(c.hint, row.hint) << row.name;
        // Only the captions "1." to "4." have two characters; "..." has three and an edit box
        // none, so those must not be step numbers.
        EXPECT_EQ(c.step_number, std::string(row.caption).size() == 2) << row.name;
        // Comparing addresses shows that the lookup returns the listed element itself, not a copy
        // or another control of the same name.
        EXPECT_EQ(&control(row.name), &c);
    }
    EXPECT_THROW(control("Label8"), std::out_of_range);
    EXPECT_EQ(window_caption, "Conversione intraday -> OHLC");
    EXPECT_EQ(client_width, 486);
    EXPECT_EQ(client_height, 275);
    EXPECT_TRUE(last_bar_at_start);
}

TEST(FormLayout, TabOrderPutsTheConvertButtonBeforeTheStepThreeControls) {
    const std::vector<std::string_view> expected = {
        "EditIn",      "BtnSfogliaIn",        "EditOut",        "BtnSfogliaOut",
        "BtnConverti", "CheckBoxUltimaBarra", "SpinEditPeriodo"};
    EXPECT_EQ(std::vector(tab_order().begin(), tab_order().end()), expected);
    for (const Control& c : controls()) {
        // A label must have a negative tab order, and every other kind zero or more.
        EXPECT_EQ(c.tab_order >= 0, c.kind != Kind::label) << c.name;
    }
}

// Each accelerator is bound once: the labels' to the box beside them, the others' to
// their own control.
TEST(FormLayout, AcceleratorsAndWhatTheyReach) {
    // A letter that reaches two different controls makes two pairs here, and the comparison fails.
    std::set<std::pair<char, std::string>> bound;
    for (const Control& c : controls()) {
        const char letter = accelerator_of(c.caption);
        if (letter == 0) continue;
        // A label can't take the focus, so its letter counts for its buddy: 'f' of Label1 must
        // reach EditIn.
        const std::string_view target = c.kind == Kind::label ? c.buddy : c.name;
        bound.emplace(letter, std::string(target));
    }
    const std::set<std::pair<char, std::string>> expected = {{'f', "EditIn"},
                                                             {'g', "EditOut"},
                                                             {'p', "SpinEditPeriodo"},
                                                             {'e', "CheckBoxUltimaBarra"},
                                                             {'v', "BtnConverti"}};
    EXPECT_EQ(bound, expected);
}

}  // namespace
}  // namespace vellaro::form
