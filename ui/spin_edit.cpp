/*
 * Implements an integer edit box whose only state is its text. value() parses that text through
 * integer_in(), setValue() writes it back, and stepBy() combines the two, so typing, pasting and
 * stepping all end in the same textChanged signal, which is forwarded as changed(). Typed
 * characters are filtered in keyPressEvent() before the base class handles them.
 */
#include "spin_edit.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <algorithm>
#include <limits>

#include "conversion/decimal_separator.h"

namespace vellaro::ui {
namespace {

bool typable(QChar c) {
    return (c >= u'0' && c <= u'9') || c == u'+' || c == u'-' ||
           c == QChar::fromLatin1(decimal_separator());
}

bool is_enter(const QKeyEvent& event) {
    return event.key() == Qt::Key_Return || event.key() == Qt::Key_Enter;
}

// Keys that produce a printable character, as opposed to editing and control keys.
bool types_text(const QKeyEvent& event) {
    if (event.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) {
        return false;
    }
    const QString text = event.text();
    return !text.isEmpty() && text.front().unicode() >= 0x20 && text.front() != QChar(0x7f);
}

}  // namespace

// Reads an optional sign followed by digits alone: "-12" gives -12 and "+5" gives 5, while "", "-"
// and "1,5" give 0. A number outside the range of int also gives 0 and is not clamped.
int integer_in(const QString& text) {
    qsizetype i = 0;
    const bool negative = !text.isEmpty() && text.front() == u'-';
    if (!text.isEmpty() && (text.front() == u'-' || text.front() == u'+')) ++i;
    if (i == text.size()) return 0;
    long long magnitude = 0;
    // The negative side reaches one further, 2147483648 against 2147483647, so the lowest int can
    // still be read. It is negated as a long long because int cannot hold the result.
    const long long limit = negative ? -static_cast<long long>(std::numeric_limits<int>::min())
                                     : std::numeric_limits<int>::max();
    for (; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c < u'0' || c > u'9') return 0;
        magnitude = magnitude * 10 + (c.unicode() - u'0');
        // Testing after each digit keeps magnitude small enough that the next multiplication by
        // ten cannot overflow, however long the text is.
        if (magnitude > limit) return 0;
    }
    return static_cast<int>(negative ? -magnitude : magnitude);
}

SpinEdit::SpinEdit(QWidget* parent) : QAbstractSpinBox(parent) {
    connect(lineEdit(), &QLineEdit::textChanged, this, &SpinEdit::changed);
}

int SpinEdit::value() const {
    return integer_in(lineEdit()->text());
}

void SpinEdit::setValue(int value) {
    lineEdit()->setText(QString::number(value));
}

void SpinEdit::stepBy(int steps) {
    // Past the ends of int the value wraps around, as a 32-bit sum does.
    setValue(static_cast<int>(static_cast<unsigned>(value()) + static_cast<unsigned>(steps)));
}

QValidator::State SpinEdit::validate(QString&, int&) const {
    return QValidator::Acceptable;
}

QAbstractSpinBox::StepEnabled SpinEdit::stepEnabled() const {
    return StepUpEnabled | StepDownEnabled;
}

void SpinEdit::keyPressEvent(QKeyEvent* event) {
    const QString text = event->text();
    if (is_enter(*event) ||
        (types_text(*event) && !std::all_of(text.begin(), text.end(), typable))) {
        QApplication::beep();
        event->accept();
        return;
    }
    // Page Up and Page Down are no steps here: only the arrows are.
    if (event->key() == Qt::Key_PageUp || event->key() == Qt::Key_PageDown) {
        // Ignoring the event lets Qt offer it to the parent widget.
        event->ignore();
        return;
    }
    QAbstractSpinBox::keyPressEvent(event);
}

}  // namespace vellaro::ui
