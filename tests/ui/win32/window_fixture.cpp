/*
 * Drives a real form with synthetic keyboard input and button clicks while its dialogs are
 * replaced by scripted ones. Input goes through SendInput into the system's queue, and pump then
 * hands the waiting messages to the form, so a test can check the result as soon as a helper
 * returns. Dialog requests end in ScriptedDialogs, which records them and answers at once instead
 * of opening a modal window that would block the test.
 */
#include "window_fixture.h"

#include <ostream>

#include "vellaro/wide_text.h"

namespace vellaro::ui::testing {
namespace {

INPUT key_input(WORD key, bool up) {
    INPUT input{};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = key;
    input.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
    return input;
}

// The system delivers this input to the window with the keyboard focus, so the form must be in the
// foreground. A short count means that some events were not inserted.
void send(std::vector<INPUT> inputs) {
    ASSERT_EQ(::SendInput(UINT(inputs.size()), inputs.data(), sizeof(INPUT)), inputs.size());
}

bool arrow_cursor() {
    return ::GetCursor() == ::LoadCursor(nullptr, IDC_ARROW);
}

}  // namespace

void PrintTo(const ShownBox& box, std::ostream* out) {
    *out << "{kind " << int(box.kind) << ", \"" << to_utf8(box.text) << "\", \""
         << to_utf8(box.caption) << "\", owner " << box.owner << ", "
         << (box.normal_cursor ? "normal" : "other") << " cursor}";
}

// The request is recorded before file_name changes. Answers are used up in order; an empty one, or
// none left, stands for cancelling.
bool ScriptedDialogs::choose_file(HWND, FileDialog& dialog) {
    file_dialogs.push_back(dialog);
    if (file_answers.empty()) return false;
    const std::wstring answer = file_answers.front();
    file_answers.erase(file_answers.begin());
    if (answer.empty()) return false;
    dialog.file_name = answer;
    return true;
}

// The cursor is read during the call, so the record tells what it was when the box would have
// opened.
void ScriptedDialogs::record(ShownBox::Kind kind, HWND owner, const std::wstring& text,
                             const std::wstring& caption) {
    boxes.push_back({kind, text, caption, owner, arrow_cursor()});
}

bool ScriptedDialogs::ask_yes_no(HWND owner, const std::wstring& text,
                                 const std::wstring& caption) {
    record(ShownBox::Kind::question, owner, text, caption);
    return answer_yes;
}

void ScriptedDialogs::inform(HWND owner, const std::wstring& text, const std::wstring& caption) {
    record(ShownBox::Kind::information, owner, text, caption);
}

void ScriptedDialogs::show_error(HWND owner, const std::wstring& text,
                                 const std::wstring& caption) {
    record(ShownBox::Kind::error, owner, text, caption);
}

// The control classes are registered before the form that may create such controls.
WindowTest::WindowTest() {
    INITCOMMONCONTROLSEX classes{sizeof classes,
                                 ICC_STANDARD_CLASSES | ICC_UPDOWN_CLASS | ICC_BAR_CLASSES};
    ::InitCommonControlsEx(&classes);
    form = std::make_unique<TFormVellaro>(application, dialogs);
    form->show();
    pump();
}

std::wstring WindowTest::text(std::string_view name) const {
    return to_wide(text_of(control(name)));
}

void WindowTest::set_text(std::string_view name, const std::wstring& text) {
    ::SetWindowTextW(control(name), text.c_str());
    pump();
}

std::wstring WindowTest::selection(std::string_view name) const {
    DWORD start = 0, end = 0;
    ::SendMessageW(control(name), EM_GETSEL, reinterpret_cast<WPARAM>(&start),
                   reinterpret_cast<LPARAM>(&end));
    return text(name).substr(start, end - start);
}

bool WindowTest::checked() const {
    return ::SendMessageW(control("CheckBoxUltimaBarra"), BM_GETCHECK, 0, 0) == BST_CHECKED;
}

// Returns once the queue is empty, without waiting. WM_QUIT is removed but not passed on.
void WindowTest::pump() {
    MSG message;
    while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message != WM_QUIT) form->process(message);
    }
}

void WindowTest::press(WORD key, std::initializer_list<WORD> modifiers) {
    std::vector<INPUT> inputs;
    for (WORD modifier : modifiers) inputs.push_back(key_input(modifier, false));
    inputs.push_back(key_input(key, false));
    inputs.push_back(key_input(key, true));
    // Modifiers are released in reverse: Ctrl and Shift with a key give Ctrl down, Shift down, key
    // down, key up, Shift up, Ctrl up.
    for (auto m = modifiers.end(); m != modifiers.begin();) inputs.push_back(key_input(*--m, true));
    send(inputs);
    pump();
}

void WindowTest::type(std::wstring_view text) {
    for (wchar_t c : text) {
        // Unicode input carries the character in wScan with no virtual key, so the result does not
        // depend on the keyboard layout.
        INPUT down{}, up{};
        down.type = up.type = INPUT_KEYBOARD;
        down.ki.wScan = up.ki.wScan = c;
        down.ki.dwFlags = KEYEVENTF_UNICODE;
        up.ki.dwFlags = KEYEVENTF_UNICODE | KEYEVENTF_KEYUP;
        send({down, up});
        pump();
    }
}

void WindowTest::click(std::string_view name) {
    ::SendMessageW(control(name), BM_CLICK, 0, 0);
    pump();
}

}  // namespace vellaro::ui::testing
