/*
 * Surrounds each test with a new window: init saves the shared decimal separator before the test
 * can change it, and cleanup closes the window, then restores the separator.
 */
#include "form_test_case.h"

#include <QLineEdit>
#include <QTest>

#include "vellaro/decimal_separator.h"

namespace vellaro::ui::testing {

void FormTestCase::init() {
    separator_ = decimal_separator();
    dialogs.clear();
    form = std::make_unique<TFormVellaro>(dialogs);
    form->show();
    QVERIFY(QTest::qWaitForWindowActive(form.get()));
}

void FormTestCase::cleanup() {
    form.reset();
    set_decimal_separator(separator_);
}

QLineEdit* editor_of(SpinEdit* spin_edit) {
    return spin_edit->findChild<QLineEdit*>();
}

}  // namespace vellaro::ui::testing
