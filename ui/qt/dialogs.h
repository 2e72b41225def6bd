#pragma once

#include <QString>

class QWidget;

namespace vellaro::ui {

// A file dialog's settings, and the choice it remembers for the next browse.
struct FileDialog {
    enum class Kind { open, save };

    Kind kind = Kind::open;
    QString initial_dir;
    // Pre-filled when the dialog is run; the chosen full path once the user confirms.
    QString file_name;
};

// The window's modal dialogs and message boxes. The window talks to them only through this
// interface, so that tests can answer them.
class Dialogs {
  public:
    virtual ~Dialogs() = default;

    // Runs the dialog; true when the user confirms, dialog.file_name then holding the choice.
    virtual bool choose_file(QWidget* parent, FileDialog& dialog) = 0;
    // Yes and No, no icon; true for Yes.
    virtual bool ask_yes_no(QWidget* parent, const QString& text, const QString& caption) = 0;
    // OK, no icon.
    virtual void inform(QWidget* parent, const QString& text, const QString& caption) = 0;
    // OK and the stop icon.
    virtual void show_error(QWidget* parent, const QString& text, const QString& caption) = 0;
};

// QFileDialog and QMessageBox. Every file is listed, the open dialog accepts a name that does
// not exist and the save dialog never asks about overwriting: the conversion asks.
class QtDialogs final : public Dialogs {
  public:
    bool choose_file(QWidget* parent, FileDialog& dialog) override;
    bool ask_yes_no(QWidget* parent, const QString& text, const QString& caption) override;
    void inform(QWidget* parent, const QString& text, const QString& caption) override;
    void show_error(QWidget* parent, const QString& text, const QString& caption) override;
};

}  // namespace vellaro::ui
