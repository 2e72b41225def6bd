/*
 * Registers the common controls, builds the application and its window from the command line, then
 * returns what the application's run gives as the exit code, or 1 after showing a standard
 * exception's message.
 */
#include "application.h"
#include "dialogs.h"
#include "form_vellaro.h"

#include <exception>
#include <string>
#include <vector>

namespace {

// The command line's arguments, the program's name left out.
std::vector<std::wstring> arguments() {
    int count = 0;
    wchar_t** words = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    if (words == nullptr) return {};
    // Skips the program's name, so two words give one argument; a count of 0 skips nothing, which
    // keeps the range valid.
    std::vector<std::wstring> given(words + (count > 0 ? 1 : 0), words + count);
    ::LocalFree(words);
    return given;
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    INITCOMMONCONTROLSEX classes{sizeof classes,
                                 ICC_STANDARD_CLASSES | ICC_UPDOWN_CLASS | ICC_BAR_CLASSES};
    ::InitCommonControlsEx(&classes);
    // Declared before the window, which keeps a reference to it and so must be destroyed first.
    vellaro::ui::SystemDialogs dialogs;
    try {
        vellaro::ui::Application application(dialogs);
        vellaro::ui::TFormVellaro FormVellaro(application, dialogs, arguments());
        FormVellaro.show();
        return application.run(FormVellaro);
    } catch (const std::exception& failure) {
        ::MessageBoxA(nullptr, failure.what(), "Vellaro", MB_OK | MB_ICONSTOP);
        return 1;
    }
}
