// The window as it is built from the form's description, and its keyboard.
#include <string>
#include <vector>

#include "ui/form/form_layout.h"
#include "vellaro/wide_text.h"
#include "window_fixture.h"

namespace vellaro::ui::testing {
namespace {

std::wstring class_of(HWND window) {
    wchar_t name[64] = {};
    ::GetClassNameW(window, name, 64);
    return name;
}

// A spin edit takes the default with the plain edit boxes: its handle is that of the text part,
// and its arrows are a window apart. Buttons and check boxes have one window class and differ in
// style.
const wchar_t* class_for(form::Kind kind) {
    switch (kind) {
        case form::Kind::label:
            return L"Static";
        case form::Kind::button:
        case form::Kind::check_box:
            return L"Button";
        default:
            return L"Edit";
    }
}

// GetWindowRect answers in screen coordinates. Mapping from a null window means from the screen,
// and the RECT is passed as its two corner points, so both move into the parent's client area.
RECT rect_in_client(HWND window, HWND parent) {
    RECT r{};
    ::GetWindowRect(window, &r);
    ::MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

// Left, top, width and height; as a vector the four are compared at once and printed together when
// they differ.
std::vector<long> as_vector(const RECT& r) {
    return {r.left, r.top, r.right - r.left, r.bottom - r.top};
}

// A control that was given no font answers WM_GETFONT with null; the structure then stays zeroed
// and its empty face name fails the comparison.
LOGFONTW font_of(HWND window) {
    LOGFONTW face{};
    auto font = reinterpret_cast<HFONT>(::SendMessageW(window, WM_GETFONT, 0, 0));
    ::GetObjectW(font, sizeof face, &face);
    return face;
}

class Layout : public WindowTest {
  protected:
    int dpi() const {
        HDC dc = ::GetDC(nullptr);
        const int value = ::GetDeviceCaps(dc, LOGPIXELSY);
        ::ReleaseDC(nullptr, dc);
        return value;
    }
    // Sizes are described for 96 dots per inch. MulDiv rounds to the nearest pixel: 275 at 120 dpi
    // is 343.75 and gives 344.
    long scaled(int pixels) const { return ::MulDiv(pixels, dpi(), 96); }
};

TEST_F(Layout, WindowFrameSizeCaptionAndFocus) {
    HWND window = form->window();
    wchar_t caption[64] = {};
    ::GetWindowTextW(window, caption, 64);
    EXPECT_STREQ(caption, L"Conversione intraday -> OHLC");
    RECT client{};
    ::GetClientRect(window, &client);
    EXPECT_EQ(client.right, scaled(486));
    EXPECT_EQ(client.bottom, scaled(275));
    const auto style = static_cast<DWORD>(::GetWindowLongPtrW(window, GWL_STYLE));
    EXPECT_TRUE(style & WS_CAPTION);
    EXPECT_TRUE(style & WS_SYSMENU);
    EXPECT_FALSE(style & (WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX));
    EXPECT_TRUE(::GetWindowLongPtrW(window, GWL_EXSTYLE) & WS_EX_DLGMODALFRAME);
    RECT frame{}, work{};
    ::GetWindowRect(window, &frame);
    ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    // The sums of opposite edges are twice the centres, so nothing is halved and a difference of 2
    // allows one pixel off centre.
    EXPECT_LE(std::abs((frame.left + frame.right) - (work.left + work.right)), 2);
    EXPECT_LE(std::abs((frame.top + frame.bottom) - (work.top + work.bottom)), 2);
    EXPECT_EQ(::GetFocus(), control("EditIn"));
    EXPECT_TRUE(checked());
    // A class background may be a system colour's index plus one in place of a brush handle.
    EXPECT_EQ(::GetClassLongPtrW(window, GCLP_HBRBACKGROUND), COLOR_BTNFACE + 1);
}

// Each control is of its kind, in its place, with its caption and face; labels keep their
// place and grow only as far as their text needs. The period box and its arrows share the
// box's place.
TEST_F(Layout, ControlsAsTheFormDescribesThem) {
    HWND window = form->window();
    for (const form::Control& c : form::controls()) {
        SCOPED_TRACE(std::string(c.name));
        HWND drawn = control(c.name);
        ASSERT_NE(drawn, nullptr);
        EXPECT_EQ(class_of(drawn), class_for(c.kind));
        // The control is given one mark, that of the accelerator.
        EXPECT_EQ(text(c.name), c.name == "Label1" ? L"&File Originale:" : to_wide(c.caption));
        RECT place = rect_in_client(drawn, window);
        // The description gives one width for box and arrows, so the arrows must begin where the
        // box ends, and the right edge is taken from them before comparing.
        if (c.kind == form::Kind::spin_edit) {
            const RECT arrows = rect_in_client(form->period_arrows(), window);
            EXPECT_EQ(arrows.left, place.right);
            EXPECT_EQ(arrows.top, place.top);
            place.right = arrows.right;
        }
        const std::vector<long> expected = {scaled(c.left), scaled(c.top), scaled(c.width),
                                            scaled(c.height)};
        std::vector<long> got = as_vector(place);
        // Once the width is known to be at least the described one it is overwritten with it, so
        // the comparison below stays exact for left, top and height.
        if (c.kind == form::Kind::label) {
            EXPECT_GE(got[2], expected[2]);
            got[2] = expected[2];
        }
        EXPECT_EQ(got, expected);
        const LOGFONTW face = font_of(drawn);
        EXPECT_STREQ(face.lfFaceName, L"MS Sans Serif");
        // A negative height means character height without internal leading. Points become pixels
        // at 72 to the inch: at 96 dpi, 8 points are 10.67 and give -11, and 24 give -32.
        EXPECT_EQ(face.lfHeight, -::MulDiv(c.step_number ? 24 : 8, dpi(), 72));
        EXPECT_EQ(face.lfWeight >= FW_BOLD, c.step_number);
        EXPECT_EQ(::GetWindowLongPtrW(drawn, GWL_STYLE) & WS_TABSTOP ? 1 : 0,
                  c.tab_order >= 0 ? 1 : 0);
    }
}

// Hints over the three buttons only, and the hand cursor over them.
TEST_F(Layout, HintsAndHandCursorOverTheButtons) {
    EXPECT_EQ(::SendMessageW(form->hints(), TTM_GETTOOLCOUNT, 0, 0), 3);
    HCURSOR hand = ::LoadCursor(nullptr, IDC_HAND);
    for (const form::Control& c : form::controls()) {
        SCOPED_TRACE(std::string(c.name));
        wchar_t hint[80] = {};
        TTTOOLINFOW tool{};
        tool.cbSize = sizeof tool;
        tool.hwnd = form->window();
        // A tool is found by its window and id together, and the id here is the control's handle.
        tool.uId = reinterpret_cast<UINT_PTR>(control(c.name));
        tool.lpszText = hint;
        ::SendMessageW(form->hints(), TTM_GETTEXTW, 80, reinterpret_cast<LPARAM>(&tool));
        EXPECT_EQ(std::wstring(hint), to_wide(c.hint));

        ::SetCursor(::LoadCursor(nullptr, IDC_ARROW));
        ::SendMessageW(form->window(), WM_SETCURSOR, reinterpret_cast<WPARAM>(control(c.name)),
                       MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
        // The arrow set before the message keeps a hand left by an earlier button from counting
        // here.
        EXPECT_EQ(::GetCursor() == hand, c.kind == form::Kind::button);
    }
}

class Keyboard : public WindowTest {
  protected:
    // The boxes need some text, or an empty selection would equal it and the selection checks
    // would prove nothing.
    Keyboard() {
        set_text("EditIn", L"in.txt");
        set_text("EditOut", L"out.tx2");
    }
    bool is_edit(std::string_view name) const {
        return name == "EditIn" || name == "EditOut" || name == "SpinEditPeriodo";
    }
    // Leaves the caret at the start with nothing selected, so a full selection seen later comes
    // from the key press.
    void deselect_all() {
        for (const char* name : {"EditIn", "EditOut", "SpinEditPeriodo"}) {
            ::SendMessageW(control(name), EM_SETSEL, 0, 0);
        }
    }
};

// Tab and Shift+Tab go round the boxes in this order; an edit box reached so has its text
// selected.
TEST_F(Keyboard, TabOrderBothWays) {
    const std::vector<std::string_view> order = {
        "EditIn",      "BtnSfogliaIn",        "EditOut",        "BtnSfogliaOut",
        "BtnConverti", "CheckBoxUltimaBarra", "SpinEditPeriodo"};
    const int count = static_cast<int>(order.size());
    for (int direction : {1, -1}) {
        ::SetFocus(control("EditIn"));
        int at = 0;
        for (int step = 0; step < count; ++step) {
            deselect_all();
            if (direction > 0) {
                press(VK_TAB);
            } else {
                press(VK_TAB, {VK_SHIFT});
            }
            // Adding count keeps the remainder from going negative: back from 0 is (0 - 1 + 7) % 7
            // = 6, SpinEditPeriodo. Seven steps return to EditIn, so the wrap is tested in both
            // directions.
            at = (at + direction + count) % count;
            SCOPED_TRACE(std::string(order[at]));
            EXPECT_EQ(::GetFocus(), control(order[at]));
            if (is_edit(order[at])) {
                EXPECT_EQ(selection(order[at]), text(order[at]));
            }
        }
    }
}

// Alt and a caption's first marked letter, whether or not the box it reaches had the
// focus; the second one of "&File &Originale:" is bound to nothing and types nothing.
TEST_F(Keyboard, Accelerators) {
    struct Case {
        WORD letter;
        const char* starting;
        const char* focused;
        bool toggles;
        bool converts;
    };
    // F, G and P start once from a button and once from the box they lead to. V converts but
    // leaves the focus where it was; E both moves it to the check box and toggles that.
    const Case cases[] = {
        {'F', "BtnSfogliaIn", "EditIn", false, false},
        {'F', "EditIn", "EditIn", false, false},
        {'G', "BtnSfogliaIn", "EditOut", false, false},
        {'G', "EditOut", "EditOut", false, false},
        {'P', "BtnSfogliaIn", "SpinEditPeriodo", false, false},
        {'P', "SpinEditPeriodo", "SpinEditPeriodo", false, false},
        {'E', "BtnSfogliaIn", "CheckBoxUltimaBarra", true, false},
        {'V', "BtnSfogliaIn", "BtnSfogliaIn", false, true},
        {'O', "BtnSfogliaIn", "BtnSfogliaIn", false, false},
        {'O', "EditIn", "EditIn", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(1, char(c.letter)) + " from " + c.starting);
        ::SendMessageW(control("CheckBoxUltimaBarra"), BM_SETCHECK, BST_CHECKED, 0);
        dialogs.boxes.clear();
        ::SetFocus(control(c.starting));
        // Done after SetFocus, so a selection made by that move is cleared too.
        deselect_all();
        press(c.letter, {VK_MENU});
        EXPECT_EQ(::GetFocus(), control(c.focused));
        EXPECT_EQ(text("EditIn"), L"in.txt");
        // O moves no focus, so the box it starts from keeps the selection cleared above.
        if (is_edit(c.focused) && c.letter != 'O') {
            EXPECT_EQ(selection(c.focused), text(c.focused));
        }
        // The check box is set again before each case, so one toggle leaves it clear.
        EXPECT_EQ(checked(), !c.toggles);
        // A conversion of in.txt, which is not there, shows its failure.
        EXPECT_EQ(dialogs.boxes.size(), c.converts ? 1u : 0u);
        EXPECT_TRUE(dialogs.file_dialogs.empty());
    }
}

// No default and no cancel button: Enter clicks only a focused button, Esc nothing.
TEST_F(Keyboard, EnterAndEscape) {
    for (const char* name : {"EditIn", "EditOut", "CheckBoxUltimaBarra", "SpinEditPeriodo"}) {
        ::SetFocus(control(name));
        press(VK_RETURN);
        press(VK_ESCAPE);
    }
    EXPECT_TRUE(::IsWindowVisible(form->window()));
    EXPECT_TRUE(checked());
    EXPECT_EQ(text("SpinEditPeriodo"), L"5");
    EXPECT_TRUE(dialogs.boxes.empty());
    EXPECT_TRUE(dialogs.file_dialogs.empty());

    ::SetFocus(control("BtnSfogliaOut"));
    press(VK_RETURN);
    // The index below needs an entry. With no answer scripted the dialog counts as cancelled, but
    // the request is recorded all the same.
    ASSERT_EQ(dialogs.file_dialogs.size(), 1u);
    EXPECT_EQ(dialogs.file_dialogs[0].kind, FileDialog::Kind::save);
    ::SetFocus(control("BtnConverti"));
    press(VK_RETURN);
    EXPECT_EQ(dialogs.boxes.size(), 1u);
}

}  // namespace
}  // namespace vellaro::ui::testing
