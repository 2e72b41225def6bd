#pragma once

#include <QObject>
#include <memory>

#include "scripted_dialogs.h"
#include "ui/qt/form_vellaro.h"

class QLineEdit;

namespace vellaro::ui::testing {

// Each test gets a new window, shown and active, and dialogs with nothing recorded; the
// decimal separator is put back after it.
class FormTestCase : public QObject {
    Q_OBJECT

  public:
    explicit FormTestCase(ScriptedDialogs& dialogs) : dialogs(dialogs) {}

  protected:
    ScriptedDialogs& dialogs;
    std::unique_ptr<TFormVellaro> form;

  private slots:
    void init();
    void cleanup();

  private:
    char separator_ = '.';
};

// The edit box inside the period box.
QLineEdit* editor_of(SpinEdit* spin_edit);

// Each test class's runner: its number of failed tests.
int run_layout_tests(ScriptedDialogs& dialogs, int argc, char** argv);
int run_period_tests(ScriptedDialogs& dialogs, int argc, char** argv);
// startup_separator: the decimal separator as the application left it at start-up.
int run_action_tests(ScriptedDialogs& dialogs, char startup_separator, int argc, char** argv);
int run_open_file_tests(ScriptedDialogs& dialogs, int argc, char** argv);
int run_qt_dialogs_tests(int argc, char** argv);

}  // namespace vellaro::ui::testing
