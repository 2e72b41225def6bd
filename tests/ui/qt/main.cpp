// Runs every window test class under one application object, whose error box is answered
// by the scripted dialogs.
#include "vellaro/decimal_separator.h"
#include "form_test_case.h"
#include "ui/qt/application.h"

int main(int argc, char** argv) {
    using namespace vellaro::ui::testing;
    // An Italian locale, as the window's users have, whatever this process was started with:
    // the separator that the application takes at start-up is its decimal comma.
    qputenv("LC_ALL", "it_IT.UTF-8");
    ScriptedDialogs dialogs;
    vellaro::ui::Application application(argc, argv, dialogs);
    const char startup_separator = vellaro::decimal_separator();
    int failures = run_layout_tests(dialogs, argc, argv);
    failures += run_period_tests(dialogs, argc, argv);
    failures += run_action_tests(dialogs, startup_separator, argc, argv);
    failures += run_open_file_tests(dialogs, argc, argv);
    failures += run_qt_dialogs_tests(argc, argv);
    return failures == 0 ? 0 : 1;
}
