// The window as it is built: captions, geometry, fonts, hints, cursors and the keyboard.
#include <algorithm>

#include <QCheckBox>
#include <QFontDatabase>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include "form_test_case.h"

namespace vellaro::ui::testing {
namespace {

// Inspects the built window and then works it from the keyboard. The helpers above the class read
// the text and selection of different widget kinds in one way, reaching into the period box for
// its inner edit, so that one table can cover all the controls. The first slots compare captions,
// geometry, fonts and cursors, the later ones send Tab, Alt, Enter and Esc and look at the focus,
// the selection and the recorded dialogs. Selections are cleared before a key is sent, so that one
// found afterwards must come from that key.
QString text_of(QWidget* widget) {
    if (auto* label = qobject_cast<QLabel*>(widget)) return label->text();
    if (auto* edit = qobject_cast<QLineEdit*>(widget)) return edit->text();
    if (auto* button = qobject_cast<QAbstractButton*>(widget)) return button->text();
    if (auto* spin_edit = qobject_cast<SpinEdit*>(widget)) return editor_of(spin_edit)->text();
    return QStringLiteral("?");
}

// The selected text of an edit box, or of the period box's edit.
QString selection_of(QWidget* widget) {
    // The period box is not a line edit itself, so its inner edit takes its place before the cast.
    // Other widgets, such as buttons, end up as null and give an empty string.
    if (auto* spin_edit = qobject_cast<SpinEdit*>(widget)) widget = editor_of(spin_edit);
    auto* edit = qobject_cast<QLineEdit*>(widget);
    return edit ? edit->selectedText() : QString();
}

// Tells which controls must have their text selected when the keyboard reaches them.
bool is_edit(QWidget* widget) {
    return qobject_cast<QLineEdit*>(widget) || qobject_cast<SpinEdit*>(widget);
}

}  // namespace

class LayoutTest : public FormTestCase {
    Q_OBJECT
    using FormTestCase::FormTestCase;

    // Finds a control by its object name, which is the name used in the tables below; the result
    // is null if there is none.
    QWidget* component(const QString& name) { return form->findChild<QWidget*>(name); }
    // The check box counts as a button here too. Asked repeatedly after an accelerator, until the
    // press has ended.
    bool no_button_down() {
        const QList<QAbstractButton*> buttons = form->findChildren<QAbstractButton*>();
        return std::none_of(buttons.begin(), buttons.end(),
                            [](const QAbstractButton* button) { return button->isDown(); });
    }

  private slots:
    void window() {
        QCOMPARE(form->windowTitle(), QStringLiteral("Conversione intraday -> OHLC"));
        QCOMPARE(form->size(), QSize(486, 275));
        // Equal limits mean that the window can't be resized.
        QCOMPARE(form->minimumSize(), form->maximumSize());
        const Qt::WindowFlags flags = form->windowFlags();
        QVERIFY(flags & Qt::WindowCloseButtonHint);
        QVERIFY(!(flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
        const QPoint centre = form->screen()->availableGeometry().center();
        // Within the few pixels that the frame adds around the client area.
        QVERIFY((form->frameGeometry().center() - centre).manhattanLength() <= 16);
        // The focus starts on the first control of the tab order.
        QCOMPARE(QApplication::focusWidget(), form->EditIn);
        QCOMPARE(form->font().pointSize(), 8);
        // The original face where it is installed, else the one closest to its metrics.
        const QString original = QStringLiteral("MS Sans Serif");
        const QString wanted = QFontDatabase::families().contains(original)
                                   ? original
                                   : QStringLiteral("Liberation Sans");
        // Checked on its own so that a missing font is reported as such and not as a wrong choice
        // by the window.
        QVERIFY2(QFontDatabase::families().contains(wanted),
                 "neither MS Sans Serif nor Liberation Sans (fonts-liberation) is installed");
        // QFontInfo gives the face really in use, while font() would only repeat the one asked
        // for.
        QCOMPARE(QFontInfo(form->font()).family(), wanted);
        QVERIFY(form->CheckBoxUltimaBarra->isChecked());
    }

    void components_data() {
        QTest::addColumn<QRect>("geometry");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("hint");
        const QString none;
        const QString browse = QStringLiteral("Sfoglia");
        // The row's name is also the control's object name: components() reads it back through the
        // data tag to find the widget.
        auto row = [](const char* name, QRect geometry, const char* text, const QString& hint) {
            QTest::newRow(name) << geometry << QString::fromUtf8(text) << hint;
        };
        row("Label3", {24, 24, 28, 37}, "1.", none);
        // Only the accelerator's mark is the label's: the second letter is not underlined.
        row("Label1", {64, 16, 63, 13}, "&File Originale:", none);
        row("EditIn", {64, 32, 369, 21}, "", none);
        row("BtnSfogliaIn", {432, 32, 21, 22}, "...", browse);
        row("Label4", {24, 95, 30, 37}, "2.", none);
        row("Label2", {64, 88, 81, 13}, "File da &Generare:", none);
        row("EditOut", {64, 104, 369, 21}, "", none);
        row("BtnSfogliaOut", {432, 104, 21, 22}, "...", browse);
        row("Label6", {24, 159, 30, 37}, "3.", none);
        row("Label7", {64, 170, 80, 13}, "&Periodo in minuti:", none);
        row("SpinEditPeriodo", {158, 167, 49, 22}, "5", none);
        row("CheckBoxUltimaBarra", {224, 170, 249, 17},
            "&Emettere ultimo periodo anche se incompleto.", none);
        row("Label5", {24, 219, 30, 37}, "4.", none);
        row("BtnConverti", {64, 224, 75, 25}, "&Vai !", QStringLiteral("Esegue la conversione"));
    }

    // Labels keep their place and grow only as far as their text needs in this face.
    void components() {
        QFETCH(QRect, geometry);
        QFETCH(QString, text);
        QFETCH(QString, hint);
        QWidget* widget = component(QString::fromLatin1(QTest::currentDataTag()));
        // Stops here if no control has that name, since everything below uses the pointer.
        QVERIFY(widget);
        QCOMPARE(text_of(widget), text);
        QCOMPARE(widget->toolTip(), hint);
        // The hand cursor and the hint go together: a control has both or neither.
        QCOMPARE(widget->cursor().shape() == Qt::PointingHandCursor, !hint.isEmpty());
        if (auto* label = qobject_cast<QLabel*>(widget)) {
            QCOMPARE(label->pos(), geometry.topLeft());
            QCOMPARE(label->height(), geometry.height());
            // The width is only a lower limit, as it depends on the font: Label1 is at least 63
            // wide, and more if its text needs it.
            QVERIFY(label->width() >= geometry.width());
            QVERIFY(label->width() >= label->sizeHint().width());
            // right() is the last column inside the label, so in a window 486 wide it may be 485
            // at most.
            QVERIFY(label->geometry().right() < form->width());
        } else {
            QCOMPARE(widget->geometry(), geometry);
        }
    }

    void stepNumbers() {
        // The labels in the order of their captions, "1." to "4.", which is not the order of their
        // names.
        for (QLabel* label : {form->Label3, form->Label4, form->Label6, form->Label5}) {
            QVERIFY(label->font().bold());
            QCOMPARE(label->font().pointSize(), 24);
            QCOMPARE(label->palette().color(QPalette::WindowText), QColor(0, 0, 128));
        }
    }

    void tabOrder_data() {
        QTest::addColumn<Qt::Key>("key");
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        QTest::addColumn<int>("direction");
        QTest::newRow("Tab") << Qt::Key_Tab << Qt::KeyboardModifiers() << 1;
        // Qt reports Shift+Tab as Backtab with the Shift modifier, so the row sends it in that
        // form.
        QTest::newRow("Backtab") << Qt::Key_Backtab << Qt::KeyboardModifiers(Qt::ShiftModifier)
                                 << -1;
    }

    // The boxes in this order, wrapping; an edit box reached so has its text selected.
    void tabOrder() {
        QFETCH(Qt::Key, key);
        QFETCH(Qt::KeyboardModifiers, modifiers);
        QFETCH(int, direction);
        // Both boxes need a text, because in an empty one a selection could not be told from none.
        form->EditIn->setText(QStringLiteral("in.txt"));
        form->EditOut->setText(QStringLiteral("out.tx2"));
        const QList<QWidget*> order = {
            form->EditIn,      form->BtnSfogliaIn,        form->EditOut,        form->BtnSfogliaOut,
            form->BtnConverti, form->CheckBoxUltimaBarra, form->SpinEditPeriodo};
        const qsizetype count = order.size();
        // The walk counts from EditIn, which must have the focus when it begins.
        qsizetype at = 0;
        for (qsizetype step = 0; step < count; ++step) {
            // Clears what the earlier steps selected, so that the selection checked below was made
            // on arriving.
            for (QLineEdit* edit : form->findChildren<QLineEdit*>()) edit->deselect();
            QTest::keyClick(QApplication::focusWidget(), key, modifiers);
            // Adding count keeps the index from going negative: backwards from 0 it is (0 - 1 + 7)
            // % 7 = 6, the period box. After seven steps either way the walk is back at EditIn.
            at = (at + direction + count) % count;
            QWidget* reached = order[at];
            QCOMPARE(QApplication::focusWidget(), reached);
            if (is_edit(reached)) QCOMPARE(selection_of(reached), text_of(reached));
        }
    }

    void accelerators_data() {
        QTest::addColumn<Qt::Key>("letter");
        QTest::addColumn<QString>("starting");
        QTest::addColumn<QString>("focused");
        QTest::addColumn<bool>("toggles");
        QTest::addColumn<bool>("converts");
        // A browse button as the starting point is reached by none of the letters, so a focus
        // found elsewhere was moved by the key.
        const QString browse = QStringLiteral("BtnSfogliaIn");
        QTest::newRow("F") << Qt::Key_F << browse << "EditIn" << false << false;
        QTest::newRow("F, focused") << Qt::Key_F << "EditIn"
                                    << "EditIn" << false << false;
        QTest::newRow("G") << Qt::Key_G << browse << "EditOut" << false << false;
        QTest::newRow("G, focused") << Qt::Key_G << "EditOut"
                                    << "EditOut" << false << false;
        QTest::newRow("P") << Qt::Key_P << browse << "SpinEditPeriodo" << false << false;
        QTest::newRow("P, focused") << Qt::Key_P << "SpinEditPeriodo"
                                    << "SpinEditPeriodo" << false << false;
        QTest::newRow("E") << Qt::Key_E << browse << "CheckBoxUltimaBarra" << true << false;
        // A button's accelerator clicks it without taking the focus, unlike the labels' letters
        // and the check box's.
        QTest::newRow("V clicks, focus stays") << Qt::Key_V << browse << browse << false << true;
        QTest::newRow("O is no accelerator") << Qt::Key_O << browse << browse << false << false;
        QTest::newRow("O types nothing") << Qt::Key_O << "EditIn"
                                         << "EditIn" << false << false;
        QTest::newRow("O types nothing, period") << Qt::Key_O << "SpinEditPeriodo"
                                                 << "SpinEditPeriodo" << false << false;
    }

    // Alt and a caption's first marked letter, whether or not the box it reaches had the
    // focus; the second one of "&File &Originale:" is bound to nothing and types nothing.
    void accelerators() {
        QFETCH(Qt::Key, letter);
        QFETCH(QString, starting);
        QFETCH(QString, focused);
        QFETCH(bool, toggles);
        QFETCH(bool, converts);
        // The folder stays empty, so a conversion started by a letter fails at once and leaves a
        // box that shows it ran.
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString input = dir.filePath(QStringLiteral("in.txt"));
        form->EditIn->setText(input);
        form->EditOut->setText(dir.filePath(QStringLiteral("out.tx2")));
        component(starting)->setFocus();
        // Comes after setFocus, because gaining the focus may itself select the text. For the rows
        // that start in the box they reach, the selection must then come from the accelerator.
        for (QLineEdit* edit : form->findChildren<QLineEdit*>()) edit->deselect();

        QTest::keyClick(QApplication::focusWidget(), letter, Qt::AltModifier);
        // An accelerator clicks when its short press animation ends.
        QTRY_VERIFY(no_button_down());

        QWidget* reached = component(focused);
        QCOMPARE(QApplication::focusWidget(), reached);
        // The letter must not get into the text, even when an edit box has the focus.
        QCOMPARE(form->EditIn->text(), input);
        QCOMPARE(text_of(form->SpinEditPeriodo), QStringLiteral("5"));
        // O is bound to nothing, so it selects nothing and the cleared selection stays; the other
        // letters select the whole text of the box.
        if (is_edit(reached) && letter != Qt::Key_O) {
            QCOMPARE(selection_of(reached), text_of(reached));
        }
        // The check box starts checked, so only the row that toggles it expects it unchecked.
        QCOMPARE(form->CheckBoxUltimaBarra->isChecked(), !toggles);
        // A conversion of in.txt, which is not there, shows its failure.
        const QList<ShownBox> failure = {
            {ShownBox::Kind::error, QStringLiteral("File not found."), "window_tests"}};
        QCOMPARE(dialogs.boxes, converts ? failure : QList<ShownBox>());
        QVERIFY(dialogs.file_dialogs.isEmpty());
    }

    // No default and no cancel button: Enter clicks only a focused button, Esc nothing.
    void enterAndEscape() {
        // The casts give the list one element type, which it could not deduce from pointers to
        // different widget classes.
        for (QWidget* widget :
             {static_cast<QWidget*>(form->EditIn), static_cast<QWidget*>(form->EditOut),
              static_cast<QWidget*>(form->CheckBoxUltimaBarra),
              static_cast<QWidget*>(form->SpinEditPeriodo)}) {
            widget->setFocus();
            QTest::keyClick(widget, Qt::Key_Return);
            QTest::keyClick(widget, Qt::Key_Escape);
        }
        QVERIFY(form->isVisible());
        // Enter must not toggle the check box either, although that had the focus.
        QVERIFY(form->CheckBoxUltimaBarra->isChecked());
        QVERIFY(dialogs.boxes.isEmpty());  // a conversion would have shown a box
        QVERIFY(dialogs.file_dialogs.isEmpty());

        // With the focus on a button, both the main Enter key and the one on the keypad click it.
        form->BtnSfogliaOut->setFocus();
        QTest::keyClick(form->BtnSfogliaOut, Qt::Key_Return);
        QTest::keyClick(form->BtnSfogliaOut, Qt::Key_Enter, Qt::KeypadModifier);
        // Two save dialogs, one for each key, show that the focused button was clicked and not the
        // other browse button.
        QCOMPARE(dialogs.file_dialogs.size(), 2);
        QCOMPARE(dialogs.file_dialogs[0].kind, FileDialog::Kind::save);
        QVERIFY(dialogs.boxes.isEmpty());
    }
};

// The dialogs belong to the caller and have to outlive the run. The result is Qt Test's count of
// failures, zero when everything passed.
int run_layout_tests(ScriptedDialogs& dialogs, int argc, char** argv) {
    LayoutTest test(dialogs);
    return QTest::qExec(&test, argc, argv);
}

}  // namespace vellaro::ui::testing

#include "form_layout_test.moc"
