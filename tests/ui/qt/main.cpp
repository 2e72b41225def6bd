// Runs every window test class under one application object, whose error box is answered
// by the scripted dialogs.
#include "form_test_case.h"
#include "ui/qt/application.h"

int main(int argc, char** argv) {
    using namespace vellaro::ui::testing;
    ScriptedDialogs dialogs;
    vellaro::ui::Application application(argc, argv, dialogs);
    int failures = run_layout_tests(dialogs, argc, argv);
    failures += run_period_tests(dialogs, argc, argv);
    failures += run_action_tests(dialogs, argc, argv);
    failures += run_qt_dialogs_tests(argc, argv);
    return failures == 0 ? 0 : 1;
}
