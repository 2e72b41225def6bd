#pragma once

#include <functional>
#include <string>

#include "windows_api.h"

namespace vellaro::ui {

class Dialogs;
class TFormVellaro;

// The application: at start-up it takes the decimal separator from the user's locale. A
// failure that leaves an event handler stops here, once: it is shown in the error box and
// the program goes on, so no exception ever unwinds through the system's code.
class Application {
  public:
    explicit Application(Dialogs& dialogs);

    // The error box's caption, made from the executable's name.
    const std::wstring& title() const { return title_; }

    // Runs an event handler; a failure that leaves it is shown in the error box over owner.
    void run_handler(HWND owner, const std::function<void()>& handler) noexcept;

    // The message loop, until the window is closed; the program's exit status.
    int run(TFormVellaro& form);

  private:
    Dialogs& dialogs_;
    std::wstring title_;
};

// The executable's full path, and its folder.
std::wstring executable_path();
std::wstring executable_folder();

// The user's decimal separator when it is one ASCII character, '.' otherwise.
char user_decimal_separator();

}  // namespace vellaro::ui
