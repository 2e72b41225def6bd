/*
 * Plays the user for the window tests: each dialog call is recorded and answered at once from what
 * the test set beforehand, with clear wiping both.
 */
#include "scripted_dialogs.h"

#include <QTest>

namespace vellaro::ui::testing {

char* toString(const ShownBox& box) {
    // Indexed by the number of the Kind, so the order must follow the enum.
    static const char* const kinds[] = {"question", "information", "error"};
    const QString shown =
        QStringLiteral("%1 \"%2\" captioned \"%3\"")
            .arg(QLatin1StringView(kinds[static_cast<int>(box.kind)]), box.text, box.caption);
    return QTest::toString(shown);
}

void ScriptedDialogs::clear() {
    file_answers.clear();
    answer_yes = true;
    file_dialogs.clear();
    boxes.clear();
}

bool ScriptedDialogs::choose_file(QWidget*, FileDialog& dialog) {
    // Copied before the answer is written into it, so the record shows the name the dialog
    // offered, not the one chosen.
    file_dialogs.append(dialog);
    const QString answer = file_answers.isEmpty() ? QString() : file_answers.takeFirst();
    if (answer.isEmpty()) return false;
    dialog.file_name = answer;
    return true;
}

bool ScriptedDialogs::ask_yes_no(QWidget*, const QString& text, const QString& caption) {
    boxes.append({ShownBox::Kind::question, text, caption});
    return answer_yes;
}

void ScriptedDialogs::inform(QWidget*, const QString& text, const QString& caption) {
    boxes.append({ShownBox::Kind::information, text, caption});
}

void ScriptedDialogs::show_error(QWidget*, const QString& text, const QString& caption) {
    boxes.append({ShownBox::Kind::error, text, caption});
}

}  // namespace vellaro::ui::testing
