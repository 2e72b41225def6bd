#pragma once

#include <QAbstractSpinBox>

namespace vellaro::ui {

// An integer edit box with up and down buttons whose text belongs to the user: nothing is
// clamped, corrected or refused except what is typed. The value is the integer written in the
// text; any other text, the empty one included, counts as 0.
class SpinEdit : public QAbstractSpinBox {
    Q_OBJECT

  public:
    explicit SpinEdit(QWidget* parent = nullptr);

    int value() const;
    // Writes the value as decimal text; like any change of the text, this emits changed().
    void setValue(int value);

    // Adds steps to the value, with no limit.
    void stepBy(int steps) override;
    // Pasted text is not filtered, so every text is acceptable.
    QValidator::State validate(QString& input, int& position) const override;

  signals:
    // Every change of the text, a change made by setValue included.
    void changed();

  protected:
    StepEnabled stepEnabled() const override;
    // Typing accepts digits, + and -, the current decimal separator and control characters
    // other than Enter; every other character is refused with a beep.
    void keyPressEvent(QKeyEvent* event) override;
};

}  // namespace vellaro::ui
