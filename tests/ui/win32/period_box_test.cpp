// The period box: what typing, pasting, the arrows and the Up and Down keys do to its text.
#include <climits>
#include <string>

#include "window_fixture.h"

namespace vellaro::ui::testing {
namespace {

class PeriodBox : public WindowTest {
  protected:
    PeriodBox() {
        set_decimal_separator(',');
        ::SetFocus(control("SpinEditPeriodo"));
    }
    void select_all() { ::SendMessageW(control("SpinEditPeriodo"), EM_SETSEL, 0, -1); }
    std::wstring period() const { return text("SpinEditPeriodo"); }

    void paste(const std::wstring& text) {
        ASSERT_TRUE(::OpenClipboard(form->window()));
        ::EmptyClipboard();
        HGLOBAL memory = ::GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(wchar_t));
        auto* copy = static_cast<wchar_t*>(::GlobalLock(memory));
        text.copy(copy, text.size());
        copy[text.size()] = L'\0';
        ::GlobalUnlock(memory);
        ::SetClipboardData(CF_UNICODETEXT, memory);
        ::CloseClipboard();
        press('V', {VK_CONTROL});
    }

    // The arrows' own halves, from their size: the upper one steps up.
    void click_arrow(bool up) {
        HWND arrows = form->period_arrows();
        RECT r{};
        ::GetClientRect(arrows, &r);
        const LPARAM at = MAKELPARAM(r.right / 2, up ? r.bottom / 4 : r.bottom * 3 / 4);
        ::SendMessageW(arrows, WM_LBUTTONDOWN, MK_LBUTTON, at);
        ::SendMessageW(arrows, WM_LBUTTONUP, 0, at);
        pump();
    }
};

// Digits, signs, the current separator and control keys are typed; everything else is
// refused (with a beep), and a text that is no value of 1 or more becomes 1 at once.
TEST_F(PeriodBox, Typing) {
    struct Case {
        const wchar_t* typed;
        const wchar_t* shown;
    };
    const Case cases[] = {
        {L"15", L"15"},   {L"2000", L"2000"}, {L"0", L"1"},    {L"-", L"1"},  {L"+", L"1"},
        {L"1a2", L"12"},  {L"1 2", L"12"},    {L"3.5", L"35"}, {L"3,", L"1"}, {L"\u00E87", L"7"},
        {L"12\r", L"12"}, {L"9\b", L"1"},     {L"1-", L"1"},
    };
    for (const Case& c : cases) {
        select_all();
        type(c.typed);
        EXPECT_EQ(period(), c.shown) << "typed " << ::testing::PrintToString(std::wstring(c.typed));
    }
    // The separator that is refused follows the current one.
    set_decimal_separator('.');
    select_all();
    type(L"3,5");
    EXPECT_EQ(period(), L"35");
}

// Pasted text is not filtered: what it gives is then only checked for its value.
TEST_F(PeriodBox, PastingIsNotFiltered) {
    select_all();
    paste(L"42");
    EXPECT_EQ(period(), L"42");
    select_all();
    paste(L" 5");
    EXPECT_EQ(period(), L"1");
    select_all();
    type(L" 5");
    EXPECT_EQ(period(), L"5");
}

// The arrows and the Up and Down keys step the value read from the text, with no limit of
// their own; below 1 the change handler makes it 1.
TEST_F(PeriodBox, ArrowsAndKeysStepWithoutLimit) {
    press(VK_UP);
    EXPECT_EQ(period(), L"6");
    press(VK_DOWN);
    press(VK_DOWN);
    EXPECT_EQ(period(), L"4");
    click_arrow(true);
    EXPECT_EQ(period(), L"5");
    click_arrow(false);
    click_arrow(false);
    EXPECT_EQ(period(), L"3");
    for (int i = 0; i < 400; ++i) click_arrow(true);
    EXPECT_EQ(period(), L"403");
    set_text("SpinEditPeriodo", L"1");
    press(VK_DOWN);
    EXPECT_EQ(period(), L"1");
    set_text("SpinEditPeriodo", std::to_wstring(INT_MAX));
    press(VK_UP);
    EXPECT_EQ(period(), L"1");
}

TEST_F(PeriodBox, EveryChangeOfTheTextIsChecked) {
    set_text("SpinEditPeriodo", L"");
    EXPECT_EQ(period(), L"1");
    set_text("SpinEditPeriodo", L"abc");
    EXPECT_EQ(period(), L"1");
    set_text("SpinEditPeriodo", L"-2147483648");
    EXPECT_EQ(period(), L"1");
    set_text("SpinEditPeriodo", L"2147483647");
    EXPECT_EQ(period(), L"2147483647");
}

}  // namespace
}  // namespace vellaro::ui::testing
