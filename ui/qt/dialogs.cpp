/*
 * Answers the window's requests with Qt's modal dialogs, each call returning only when the user
 * has closed the box. The message boxes all pass through show_box and differ in icon, buttons and
 * default. choose_file keeps no state of its own: the last choice lives in the caller's
 * FileDialog.
 */
#include "dialogs.h"

#include <QFileDialog>
#include <QMessageBox>

namespace vellaro::ui {
namespace {

// Plain text: a file name holding '<' must not be taken for markup.
int show_box(QWidget* parent, QMessageBox::Icon icon, const QString& text, const QString& caption,
             QMessageBox::StandardButtons buttons, QMessageBox::StandardButton default_button) {
    QMessageBox box(icon, caption, text, buttons, parent);
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(default_button);
    return box.exec();
}

}  // namespace

bool QtDialogs::choose_file(QWidget* parent, FileDialog& dialog) {
    QFileDialog qt_dialog(parent);
    const bool open = dialog.kind == FileDialog::Kind::open;
    qt_dialog.setAcceptMode(open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    // Any name, existing or not: a missing input shows only when the conversion opens it.
    qt_dialog.setFileMode(QFileDialog::AnyFile);
    qt_dialog.setOption(QFileDialog::DontConfirmOverwrite);
    // A name chosen before takes precedence over the starting folder and pre-fills the dialog.
    if (dialog.file_name.isEmpty()) {
        qt_dialog.setDirectory(dialog.initial_dir);
    } else {
        qt_dialog.selectFile(dialog.file_name);
    }
    // Leaving here keeps the earlier choice, since file_name is written only after a confirmed
    // selection.
    if (qt_dialog.exec() != QDialog::Accepted) return false;
    const QStringList chosen = qt_dialog.selectedFiles();
    if (chosen.isEmpty()) return false;
    dialog.file_name = chosen.first();
    return true;
}

bool QtDialogs::ask_yes_no(QWidget* parent, const QString& text, const QString& caption) {
    // Yes is the default, so Enter accepts; whatever else closes the box counts as No.
    return show_box(parent, QMessageBox::NoIcon, text, caption, QMessageBox::Yes | QMessageBox::No,
                    QMessageBox::Yes) == QMessageBox::Yes;
}

void QtDialogs::inform(QWidget* parent, const QString& text, const QString& caption) {
    show_box(parent, QMessageBox::NoIcon, text, caption, QMessageBox::Ok, QMessageBox::Ok);
}

void QtDialogs::show_error(QWidget* parent, const QString& text, const QString& caption) {
    show_box(parent, QMessageBox::Critical, text, caption, QMessageBox::Ok, QMessageBox::Ok);
}

}  // namespace vellaro::ui
