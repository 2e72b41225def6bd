#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include "ui/qt/dialogs.h"

namespace vellaro::ui::testing {

struct ShownBox {
    enum class Kind { question, information, error };

    Kind kind;
    QString text;
    QString caption;
    bool operator==(const ShownBox&) const = default;
};

char* toString(const ShownBox& box);

// Dialogs answered as a test tells, recording everything they were asked to show.
class ScriptedDialogs final : public Dialogs {
  public:
    // The answers of the next file dialogs, in order: a name confirms, an empty text cancels;
    // with none left, a dialog is cancelled.
    QStringList file_answers;
    bool answer_yes = true;

    // Each file dialog as it stood when it was run, and every box shown, in order.
    QList<FileDialog> file_dialogs;
    QList<ShownBox> boxes;

    void clear();

    bool choose_file(QWidget* parent, FileDialog& dialog) override;
    bool ask_yes_no(QWidget* parent, const QString& text, const QString& caption) override;
    void inform(QWidget* parent, const QString& text, const QString& caption) override;
    void show_error(QWidget* parent, const QString& text, const QString& caption) override;
};

}  // namespace vellaro::ui::testing
