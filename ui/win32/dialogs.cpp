/*
 * Implements the dialog interface with the Windows common dialogs and message boxes. The calls are
 * modal and return once the user has answered.
 */
#include "dialogs.h"

#include <vector>

namespace vellaro::ui {

bool SystemDialogs::choose_file(HWND owner, FileDialog& dialog) {
    // Room for the longest path Windows takes.
    std::vector<wchar_t> name(32768, L'\0');
    // At most 32767 characters are copied, so the zero-filled buffer keeps its terminating null.
    // The dialog reads the suggested name from this buffer and writes the choice back into it.
    dialog.file_name.copy(name.data(), name.size() - 1);
    OPENFILENAMEW settings{};
    settings.lStructSize = sizeof settings;
    settings.hwndOwner = owner;
    settings.lpstrFile = name.data();
    settings.nMaxFile = static_cast<DWORD>(name.size());
    settings.lpstrInitialDir = dialog.initial_dir.empty() ? nullptr : dialog.initial_dir.c_str();
    settings.Flags = OFN_EXPLORER | OFN_ENABLESIZING | OFN_HIDEREADONLY | OFN_NOCHANGEDIR;
    const bool chosen = dialog.kind == FileDialog::Kind::open ? ::GetOpenFileNameW(&settings)
                                                              : ::GetSaveFileNameW(&settings);
    // On false, whether from cancelling or from a failure, file_name keeps its earlier value and
    // is offered again at the next browse.
    if (chosen) dialog.file_name = name.data();
    return chosen;
}

bool SystemDialogs::ask_yes_no(HWND owner, const std::wstring& text, const std::wstring& caption) {
    return ::MessageBoxW(owner, text.c_str(), caption.c_str(), MB_YESNO) == IDYES;
}

void SystemDialogs::inform(HWND owner, const std::wstring& text, const std::wstring& caption) {
    ::MessageBoxW(owner, text.c_str(), caption.c_str(), MB_OK);
}

void SystemDialogs::show_error(HWND owner, const std::wstring& text, const std::wstring& caption) {
    ::MessageBoxW(owner, text.c_str(), caption.c_str(), MB_OK | MB_ICONSTOP);
}

}  // namespace vellaro::ui
