// The period box: its text is the user's, its value the integer in it, never below 1.
#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionSpinBox>
#include <QTest>

#include "vellaro/decimal_separator.h"
#include "form_test_case.h"

namespace vellaro::ui::testing {

// A new window's period box holds 5, and the tests start from that: typing 12 after it gives 512,
// and one step up gives 6.
class PeriodTest : public FormTestCase {
    Q_OBJECT
    using FormTestCase::FormTestCase;

    SpinEdit* box() { return form->SpinEditPeriodo; }
    QLineEdit* editor() { return editor_of(form->SpinEditPeriodo); }

    // Where the style draws an arrow, whatever the style.
    QPoint arrow_centre(QStyle::SubControl arrow) {
        // The box's own option filler is protected in Qt, so the option is filled by hand. The
        // frame and the button symbols matter to where a style puts the arrows.
        QStyleOptionSpinBox option;
        option.initFrom(box());
        option.subControls = QStyle::SC_SpinBoxUp | QStyle::SC_SpinBoxDown;
        option.buttonSymbols = box()->buttonSymbols();
        option.frame = box()->hasFrame();
        option.stepEnabled = QAbstractSpinBox::StepUpEnabled | QAbstractSpinBox::StepDownEnabled;
        // The rectangle is in the box's own coordinates, as mouseClick takes them.
        return box()->style()->subControlRect(QStyle::CC_SpinBox, &option, arrow, box()).center();
    }

  private slots:
    void typing_data() {
        // Each row starts from the text 5, so cursor 0 types before the digit, 1 after it and -1
        // over it.
        QTest::addColumn<char>("separator");
        QTest::addColumn<int>("cursor");  // -1: the whole text selected
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("value");
        QTest::newRow("digits") << '.' << 1 << "12"
                                << "512" << 512;
        QTest::newRow("2000 is taken") << '.' << -1 << "2000"
                                       << "2000" << 2000;
        // 0 is an integer below the floor, so the text itself is rewritten, not only the value.
        QTest::newRow("0 becomes 1") << '.' << -1 << "0"
                                     << "1" << 1;
        // The minus sign is let through and makes -5, which the floor turns into 1.
        QTest::newRow("a negative number becomes 1") << '.' << 0 << "-"
                                                     << "1" << 1;
        QTest::newRow("clearing gives 1") << '.' << -1 << "\b"
                                          << "1" << 1;
        // The sign stays in the text, as +5 reads as 5 and needs no correction.
        QTest::newRow("a plus sign is typed") << '.' << 0 << "+"
                                              << "+5" << 5;
        QTest::newRow("letters, blank and Enter refused") << '.' << 1 << "a \rx"
                                                          << "5" << 5;
        // The text "5," is no integer and counts as 0, which is below the floor, so both text and
        // value become 1.
        QTest::newRow("the separator is typed, and 5, is 0") << ',' << 1 << ","
                                                             << "1" << 1;
        QTest::newRow("the other separator is refused") << ',' << 1 << "."
                                                        << "5" << 5;
        QTest::newRow("a full stop when it is the separator") << '.' << 1 << "."
                                                              << "1" << 1;
    }

    void typing() {
        QFETCH(char, separator);
        QFETCH(int, cursor);
        QFETCH(QString, typed);
        QFETCH(QString, text);
        QFETCH(int, value);
        // Set once the window is open, so the box must go by the current separator and not by one
        // it took when it was made; cleanup restores it.
        set_decimal_separator(separator);
        box()->setFocus();
        if (cursor < 0) {
            editor()->selectAll();
        } else {
            editor()->setCursorPosition(cursor);
        }
        // The line edit of a Qt spin box hands its focus to the box, so the keys go to the box.
        QTest::keyClicks(box(), typed);
        QCOMPARE(editor()->text(), text);
        QCOMPARE(box()->value(), value);
    }

    // The filter is on typing only.
    void pastingIsNotFiltered() {
        // Typing would refuse the blank and the x; pasted, they reach the text, which is then no
        // integer and becomes 1.
        QGuiApplication::clipboard()->setText(QStringLiteral("7 x"));
        box()->setFocus();
        editor()->selectAll();
        QTest::keyClick(box(), Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(editor()->text(), QStringLiteral("1"));

        QGuiApplication::clipboard()->setText(QStringLiteral("+42"));
        editor()->selectAll();
        QTest::keyClick(box(), Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(box()->value(), 42);
    }

    // The arrows and the Up and Down keys add or take 1 with no limit but the floor of 1.
    void steps() {
        box()->setFocus();
        QTest::keyClick(box(), Qt::Key_Up);
        QCOMPARE(editor()->text(), QStringLiteral("6"));
        // Five steps take 6 down to 1; the other three must leave it there.
        for (int i = 0; i < 8; ++i) QTest::keyClick(box(), Qt::Key_Down);
        QCOMPARE(editor()->text(), QStringLiteral("1"));

        editor()->setText(QStringLiteral("99999"));
        QTest::keyClick(box(), Qt::Key_Up);
        QCOMPARE(box()->value(), 100000);
        // Page Up, which steps by ten in a plain Qt spin box, does nothing here.
        QTest::keyClick(box(), Qt::Key_PageUp);
        QCOMPARE(box()->value(), 100000);

        const QPoint up = arrow_centre(QStyle::SC_SpinBoxUp);
        const QPoint down = arrow_centre(QStyle::SC_SpinBoxDown);
        QTest::mouseClick(box(), Qt::LeftButton, {}, up);
        QCOMPARE(box()->value(), 100001);
        QTest::mouseClick(box(), Qt::LeftButton, {}, down);
        QTest::mouseClick(box(), Qt::LeftButton, {}, down);
        QCOMPARE(box()->value(), 99999);
    }

    // Setting the text it has already changes nothing; any other text is checked at once.
    void everyChangeOfTheTextIsChecked() {
        int changes = 0;
        connect(box(), &SpinEdit::changed, this, [&] { ++changes; });
        box()->setValue(5);
        QCOMPARE(changes, 0);
        editor()->setText(QStringLiteral("x"));
        QCOMPARE(editor()->text(), QStringLiteral("1"));
        // One change for the x and one for the 1 that replaces it.
        QCOMPARE(changes, 2);
        editor()->setText(QString());
        QCOMPARE(editor()->text(), QStringLiteral("1"));
    }
};

int run_period_tests(ScriptedDialogs& dialogs, int argc, char** argv) {
    PeriodTest test(dialogs);
    return QTest::qExec(&test, argc, argv);
}

}  // namespace vellaro::ui::testing

#include "period_box_test.moc"
