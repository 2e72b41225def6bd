#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "vellaro/decimal_separator.h"
#include "ui/win32/application.h"
#include "ui/win32/dialogs.h"
#include "ui/win32/form_vellaro.h"

namespace vellaro::ui::testing {

struct ShownBox {
    enum class Kind { question, information, error };

    Kind kind;
    std::wstring text;
    std::wstring caption;
    HWND owner;          // the window it disables while it is open
    bool normal_cursor;  // shown while the box was
    bool operator==(const ShownBox&) const = default;
};

void PrintTo(const ShownBox& box, std::ostream* out);

// Dialogs answered as a test tells, recording everything they were asked to show.
class ScriptedDialogs final : public Dialogs {
  public:
    // The answers of the next file dialogs, in order: a name confirms, an empty text cancels;
    // with none left, a dialog is cancelled.
    std::vector<std::wstring> file_answers;
    bool answer_yes = true;

    // Each file dialog as it stood when it was run, and every box shown, in order.
    std::vector<FileDialog> file_dialogs;
    std::vector<ShownBox> boxes;

    bool choose_file(HWND owner, FileDialog& dialog) override;
    bool ask_yes_no(HWND owner, const std::wstring& text, const std::wstring& caption) override;
    void inform(HWND owner, const std::wstring& text, const std::wstring& caption) override;
    void show_error(HWND owner, const std::wstring& text, const std::wstring& caption) override;

  private:
    void record(ShownBox::Kind kind, HWND owner, const std::wstring& text,
                const std::wstring& caption);
};

// Each test gets a new window, shown and active, and dialogs with nothing recorded; the
// decimal separator is put back after it. Keys go through the system's input queue and the
// window's own message loop.
class WindowTest : public ::testing::Test {
  protected:
    WindowTest();

    HWND control(std::string_view name) const { return form->control(name); }
    std::wstring text(std::string_view name) const;
    void set_text(std::string_view name, const std::wstring& text);
    std::wstring selection(std::string_view name) const;
    bool checked() const;

    // Runs every message waiting, as the program's loop does.
    void pump();
    // Presses and releases the key with the modifiers held.
    void press(WORD key, std::initializer_list<WORD> modifiers = {});
    void type(std::wstring_view text);
    void click(std::string_view name);

    DecimalSeparatorGuard separator_;
    ScriptedDialogs dialogs;
    Application application{dialogs};
    std::unique_ptr<TFormVellaro> form;
};

}  // namespace vellaro::ui::testing
