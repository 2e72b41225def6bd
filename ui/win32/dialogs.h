#pragma once

#include <string>

#include "windows_api.h"

namespace vellaro::ui {

// A file dialog's settings, and the choice it remembers for the next browse.
struct FileDialog {
    enum class Kind { open, save };

    Kind kind = Kind::open;
    std::wstring initial_dir;
    // Pre-filled when the dialog is run; the chosen full path once the user confirms.
    std::wstring file_name;
};

// The window's modal dialogs and message boxes, each disabling its owner while it is open.
// The window talks to them only through this interface, so that tests can answer them.
class Dialogs {
  public:
    virtual ~Dialogs() = default;

    // Runs the dialog; true when the user confirms, dialog.file_name then holding the choice.
    virtual bool choose_file(HWND owner, FileDialog& dialog) = 0;
    // Yes and No, no icon; true for Yes.
    virtual bool ask_yes_no(HWND owner, const std::wstring& text, const std::wstring& caption) = 0;
    // OK, no icon.
    virtual void inform(HWND owner, const std::wstring& text, const std::wstring& caption) = 0;
    // OK and the stop icon.
    virtual void show_error(HWND owner, const std::wstring& text, const std::wstring& caption) = 0;
};

// The system's file dialogs and message boxes. Every file is listed, no extension is
// added, the open dialog accepts a name that does not exist, the save dialog never asks
// about overwriting (the conversion asks), and neither changes the current folder.
class SystemDialogs final : public Dialogs {
  public:
    bool choose_file(HWND owner, FileDialog& dialog) override;
    bool ask_yes_no(HWND owner, const std::wstring& text, const std::wstring& caption) override;
    void inform(HWND owner, const std::wstring& text, const std::wstring& caption) override;
    void show_error(HWND owner, const std::wstring& text, const std::wstring& caption) override;
};

}  // namespace vellaro::ui
