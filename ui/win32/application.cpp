/*
 * Provides the process-wide services around the window: the executable's location, the locale's
 * decimal separator, the message loop and the barrier that stops exceptions. The constructor sets
 * the separator that the period box's typing filter later reads.
 */
#include "application.h"

#include <vector>

#include "dialogs.h"
#include "form_vellaro.h"
#include "ui/form/form_host.h"
#include "ui/form/form_rules.h"
#include "vellaro/decimal_separator.h"
#include "vellaro/wide_text.h"

namespace vellaro::ui {

std::wstring executable_path() {
    std::vector<wchar_t> path(MAX_PATH);
    for (;;) {
        // A result equal to the buffer size means the path was cut, so the buffer doubles, from
        // 260 to 520 and so on, until the length is smaller.
        const DWORD length = ::GetModuleFileNameW(nullptr, path.data(), DWORD(path.size()));
        if (length < path.size()) return std::wstring(path.data(), length);
        path.resize(path.size() * 2);
    }
}

std::wstring executable_folder() {
    const std::wstring path = executable_path();
    const std::size_t end = path.find_last_of(L"\\/");
    return end == std::wstring::npos ? std::wstring() : path.substr(0, end);
}

char user_decimal_separator() {
    wchar_t separator[4] = {};
    const int length = ::GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, separator, 4);
    // The length counts the terminating null, so 2 means exactly one character.
    if (length != 2 || separator[0] == 0 || separator[0] > 0x7f) return '.';
    return static_cast<char>(separator[0]);
}

Application::Application(Dialogs& dialogs)
    : dialogs_(dialogs), title_(to_wide(form::application_title(to_utf8(executable_path())))) {
    set_decimal_separator(user_decimal_separator());
}

void Application::run_handler(HWND owner, const std::function<void()>& handler) noexcept {
    try {
        handler();
    } catch (...) {
        try {
            // The text is requested inside the catch block, while the exception is still the
            // current one.
            const std::string shown = form::error_box_text();
            dialogs_.show_error(owner, to_wide(shown), title_);
        } catch (...) {
            // Nothing is left to show a failure of the error box itself.
        }
    }
}

int Application::run(TFormVellaro& form) {
    MSG message;
    while (::GetMessageW(&message, nullptr, 0, 0) > 0) form.process(message);
    return static_cast<int>(message.wParam);
}

}  // namespace vellaro::ui
