// The real message box and open dialog, answered from a timer that fires inside their own
// message loops.
#include <filesystem>
#include <string>

#include "vellaro/wide_text.h"
#include "tests/support/test_files.h"
#include "window_fixture.h"

namespace vellaro::ui::testing {
namespace {

namespace fs = std::filesystem;

// What the timer saw of the box or dialog it answered.
struct Seen {
    HWND owner = nullptr;
    bool owner_enabled = true;
    std::wstring caption;
    std::wstring text;
    bool stop_icon = false;
    int answered = 0;
};

Seen seen;
std::wstring name_to_choose;

BOOL CALLBACK find_box(HWND window, LPARAM found) {
    wchar_t name[16] = {};
    ::GetClassNameW(window, name, 16);
    if (std::wstring(name) != L"#32770" || !::IsWindowVisible(window)) return TRUE;
    *reinterpret_cast<HWND*>(found) = window;
    return FALSE;
}

HWND open_box() {
    HWND box = nullptr;
    ::EnumThreadWindows(::GetCurrentThreadId(), &find_box, reinterpret_cast<LPARAM>(&box));
    return box;
}

// The box's picture is a static that shows an icon: the system's stop icon.
BOOL CALLBACK find_stop_icon(HWND child, LPARAM) {
    if ((::GetWindowLongPtrW(child, GWL_STYLE) & SS_TYPEMASK) != SS_ICON) return TRUE;
    const auto icon = reinterpret_cast<HICON>(::SendMessageW(child, STM_GETICON, 0, 0));
    seen.stop_icon = icon == ::LoadIcon(nullptr, IDI_HAND);
    return FALSE;
}

std::wstring window_text(HWND window) {
    wchar_t text[512] = {};
    ::GetWindowTextW(window, text, 512);
    return text;
}

// The box or dialog open now, once it is there: the timer stops and what it disables is
// noted. Null while it is not open yet.
HWND take_open_box(UINT_PTR timer) {
    HWND box = open_box();
    if (box == nullptr) return nullptr;
    ::KillTimer(nullptr, timer);
    seen.owner = ::GetWindow(box, GW_OWNER);
    seen.owner_enabled = ::IsWindowEnabled(seen.owner) != FALSE;
    ++seen.answered;
    return box;
}

void CALLBACK answer_message_box(HWND, UINT, UINT_PTR timer, DWORD) {
    HWND box = take_open_box(timer);
    if (box == nullptr) return;
    seen.caption = window_text(box);
    seen.text = window_text(::GetDlgItem(box, 0xFFFF));
    ::EnumChildWindows(box, &find_stop_icon, 0);
    ::PostMessageW(box, WM_COMMAND, IDOK, 0);
}

// The file name box of the open dialog is the edit of its name combo box, or an edit.
void CALLBACK answer_open_dialog(HWND, UINT, UINT_PTR timer, DWORD) {
    HWND dialog = take_open_box(timer);
    if (dialog == nullptr) return;
    HWND name = ::GetDlgItem(dialog, cmb13);
    if (name == nullptr) name = ::GetDlgItem(dialog, edt1);
    ::SetWindowTextW(name, name_to_choose.c_str());
    ::PostMessageW(dialog, WM_COMMAND, IDOK, 0);
}

class SystemBoxes : public ::testing::Test {
  protected:
    SystemBoxes() { seen = Seen{}; }
    void pump() {
        MSG message;
        while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            if (message.message != WM_QUIT) form.process(message);
        }
    }

    DecimalSeparatorGuard separator_;
    SystemDialogs dialogs;
    Application application{dialogs};
    TFormVellaro form{application, dialogs};
};

// A failed conversion shows the system's box: the stop icon, the program's title, the
// message with its full stop, the window disabled while it is open.
TEST_F(SystemBoxes, TheErrorBoxIsTheSystemsMessageBox) {
    form.show();
    pump();
    ::SetWindowTextW(form.control("EditIn"), L"C:\\mancante\\in.txt");
    ::SetWindowTextW(form.control("EditOut"), L"C:\\mancante\\out.tx2");
    ::SetTimer(nullptr, 0, 50, &answer_message_box);
    ::SendMessageW(form.control("BtnConverti"), BM_CLICK, 0, 0);
    EXPECT_EQ(seen.answered, 1);
    EXPECT_EQ(seen.owner, form.window());
    EXPECT_FALSE(seen.owner_enabled);
    EXPECT_EQ(seen.caption, L"window_tests");
    EXPECT_EQ(seen.text, L"Invalid filename.");
    EXPECT_TRUE(seen.stop_icon);
    EXPECT_TRUE(::IsWindowEnabled(form.window()));
}

// The open dialog takes a name that does not exist, disables the window while it is open
// and leaves the current folder where it was.
TEST_F(SystemBoxes, TheOpenDialogTakesAMissingNameAndKeepsTheCurrentFolder) {
    vellaro::testing::TempDir dir;
    const fs::path before = fs::current_path();
    name_to_choose = (dir.path() / L"nuovo \u00E8.txt").wstring();
    form.show();
    pump();
    FileDialog dialog{FileDialog::Kind::open, dir.path().wstring(), {}};
    ::SetTimer(nullptr, 0, 50, &answer_open_dialog);
    EXPECT_TRUE(dialogs.choose_file(form.window(), dialog));
    EXPECT_EQ(seen.answered, 1);
    EXPECT_EQ(seen.owner, form.window());
    EXPECT_FALSE(seen.owner_enabled);
    EXPECT_EQ(fs::path(dialog.file_name), fs::path(name_to_choose));
    EXPECT_EQ(fs::current_path(), before);
}

}  // namespace
}  // namespace vellaro::ui::testing
