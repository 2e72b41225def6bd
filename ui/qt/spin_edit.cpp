/*
 * Implements the period edit box on top of a Qt spin box, leaving the meaning of the text to the
 * shared form rules. The value is not stored: value() parses the text each time and setValue()
 * writes it, so stepBy() is a read, a step and a write. Each text change is forwarded as
 * changed(), while keyPressEvent() filters typing before the base class sees it.
 */
#include "spin_edit.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <algorithm>

#include "vellaro/decimal_separator.h"
#include "ui/form/form_rules.h"

namespace vellaro::ui {
namespace {

bool typable(QChar c) {
    return form::period_accepts_typed(c.unicode(), decimal_separator());
}

bool is_enter(const QKeyEvent& event) {
    return event.key() == Qt::Key_Return || event.key() == Qt::Key_Enter;
}

// Keys that produce a printable character, as opposed to editing and control keys.
bool types_text(const QKeyEvent& event) {
    // With Ctrl, Alt or Meta held the key is a shortcut, so Ctrl+V reaches the base class whatever
    // text the event carries.
    if (event.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) {
        return false;
    }
    const QString text = event.text();
    return !text.isEmpty() && text.front().unicode() >= 0x20 && text.front() != QChar(0x7f);
}

}  // namespace

SpinEdit::SpinEdit(QWidget* parent) : QAbstractSpinBox(parent) {
    connect(lineEdit(), &QLineEdit::textChanged, this, &SpinEdit::changed);
}

int SpinEdit::value() const {
    return form::period_value(lineEdit()->text().toStdString());
}

void SpinEdit::setValue(int value) {
    lineEdit()->setText(QString::number(value));
}

void SpinEdit::stepBy(int steps) {
    setValue(form::stepped_period(value(), steps));
}

QValidator::State SpinEdit::validate(QString&, int&) const {
    return QValidator::Acceptable;
}

QAbstractSpinBox::StepEnabled SpinEdit::stepEnabled() const {
    return StepUpEnabled | StepDownEnabled;
}

void SpinEdit::keyPressEvent(QKeyEvent* event) {
    const QString text = event->text();
    // Enter is tested on its own because its text is a control character, which types_text() does
    // not count as typing.
    if (is_enter(*event) ||
        (types_text(*event) && !std::all_of(text.begin(), text.end(), typable))) {
        QApplication::beep();
        event->accept();
        return;
    }
    // Page Up and Page Down are no steps here: only the arrows are.
    if (event->key() == Qt::Key_PageUp || event->key() == Qt::Key_PageDown) {
        event->ignore();
        return;
    }
    QAbstractSpinBox::keyPressEvent(event);
}

}  // namespace vellaro::ui
