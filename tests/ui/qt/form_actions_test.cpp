// What the window does: browsing, converting through the convert button, showing failures.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "vellaro/decimal_separator.h"
#include "form_test_case.h"
#include "ui/qt/application.h"

namespace vellaro::ui::testing {
namespace {

// Drives the real window with simulated clicks and keys, while scripted dialogs supply the answers
// and record each box and file dialog. A test fills the boxes, presses the convert or a browse
// button, then compares the recorded dialogs, the boxes' texts and the files on disk. The input
// and output files live in one temporary folder shared by the whole run, and the decimal separator
// is global, so each conversion test first sets up the files it relies on. Several tests set the
// separator to a character of their own to see that a run restores it.
QByteArray crlf(std::initializer_list<const char*> lines) {
    QByteArray text;
    for (const char* line : lines) text.append(line).append("\r\n");
    return text;
}

// The ticks at 0930 and 0931 form the first expected bar: open 10, close 11, volume 100 + 200 =
// 300. Those at 0950 and 0951 each get a bar of their own, and the one at 0952 belongs to the last
// bar, which is left out when the check box is off. The date changes once, from D1 to D2, which is
// what the completion warning counts.
const QByteArray ticker_input = crlf({
    "ticker\tdate\ttime\tprice\tvol",
    "ABC\tD1\t0930\t10\t100",
    "ABC\tD1\t0931\t11\t200",
    "ABC\tD1\t0950\t12\t300",
    "ABC\tD1\t0951\t13\t400",
    "ABC\tD2\t0952\t14,25\t500",
});

// The bars of ticker_input in 5 minutes, without the last one.
const QByteArray ticker_output = crlf({
    "ticker\tdate----\ttime--\topen\thigh\tlow\tclose\tvol",
    "ABC\tD1\t093500\t10,0000\t11,0000\t10,0000\t11,0000\t300",
    "ABC\tD1\t094000\t12,0000\t12,0000\t12,0000\t12,0000\t300",
    "ABC\tD2\t094500\t13,0000\t13,0000\t13,0000\t13,0000\t400",
});

// For comparing a completion box in full; is_ticker_completion fixes only the start of the text.
ShownBox completion_box(const QString& text) {
    return {ShownBox::Kind::information, text, QStringLiteral("Informazioni")};
}

// The completion box of ticker_input: its own line, then the warning of the two dates first;
// what else its ticks warn of is the engine's tests' to check.
bool is_ticker_completion(const ShownBox& box) {
    const QString told = QStringLiteral(
        "Operazione completata. \n\nAvviso: le quotazioni hanno più di una data (la data cambia 1 "
        "volta): le barre si formano per ora del giorno, senza distinguere i giorni.");
    // mid() past the end gives an empty string, so a text shorter than the expected one is
    // harmless here and is refused by startsWith below.
    const QString rest = box.text.mid(told.size());
    // After the expected text there may be nothing or a further warning on its own line, but no
    // other text.
    return box.kind == ShownBox::Kind::information && box.caption == "Informazioni" &&
           box.text.startsWith(told) && (rest.isEmpty() || rest.startsWith("\nAvviso: "));
}

// Truncating keeps no tail of a longer earlier file, and the file is closed on return, so a
// conversion started next reads all the bytes. A failed check is recorded but returns only from
// this helper, not from the test that called it.
void write(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

// The marker tells a file that can't be opened from an empty one, so one comparison can also check
// that no output was created.
QByteArray contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

}  // namespace

// Qt Test runs the private slots in the order they are declared, and a slot ending in _data
// supplies the rows for the slot of the same name without it.
class ActionTest : public FormTestCase {
    Q_OBJECT
    using FormTestCase::FormTestCase;

    // Lives as long as the test object, not one test: in.txt and out.tx2 left by one slot or row
    // are still there for the next.
    QTemporaryDir dir;
    QString input() const { return dir.filePath(QStringLiteral("in.txt")); }
    QString output() const { return dir.filePath(QStringLiteral("out.tx2")); }

    // A mouse click, not a direct call of the handler, so that a failure also has to make its way
    // through Qt's event handling.
    void convert() { QTest::mouseClick(form->BtnConverti, Qt::LeftButton); }

  private slots:
    void browseForTheInput_data() {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        QTest::newRow("extension replaced") << R"(C:\dati\titolo.txt)"
                                            << ""
                                            << R"(C:\dati\titolo.tx2)";
        QTest::newRow("a dot in a folder only") << R"(C:\d.2004\titolo)"
                                                << ""
                                                << R"(C:\d.2004\titolo.tx2)";
        QTest::newRow("slash as folder separator") << "/home/u/d.2004/titolo"
                                                   << ""
                                                   << "/home/u/d.2004/titolo.tx2";
        QTest::newRow("a name that is not ASCII")
            << QStringLiteral("/dati/città.txt") << "" << QStringLiteral("/dati/città.tx2");
        QTest::newRow("an output already named is kept") << "/dati/titolo.txt"
                                                         << "/altro/x.out"
                                                         << "/altro/x.out";
    }

    // The output box is filled before browsing, since its content decides the result: empty, it
    // gets the suggested name; otherwise it keeps its text.
    void browseForTheInput() {
        QFETCH(QString, chosen);
        QFETCH(QString, before);
        QFETCH(QString, after);
        form->EditOut->setText(before);
        dialogs.file_answers = {chosen};
        QTest::mouseClick(form->BtnSfogliaIn, Qt::LeftButton);
        QCOMPARE(form->EditIn->text(), chosen);
        QCOMPARE(form->EditOut->text(), after);
    }

    // Both dialogs start in the executable's folder and then offer the previous choice;
    // cancelling changes nothing.
    void browseDialogs() {
        const QString folder = QCoreApplication::applicationDirPath();
        // The answers are used up in order, one for each dialog, and an empty one stands for
        // cancelling.
        dialogs.file_answers = {"/dati/a.txt", "", "/dati/b.tx2", ""};
        QTest::mouseClick(form->BtnSfogliaIn, Qt::LeftButton);
        QTest::mouseClick(form->BtnSfogliaIn, Qt::LeftButton);
        // Choosing the input has filled this box with a suggested name. Without clearing it, the
        // first save dialog would offer that name instead of the empty one expected below.
        form->EditOut->clear();
        QTest::mouseClick(form->BtnSfogliaOut, Qt::LeftButton);
        QTest::mouseClick(form->BtnSfogliaOut, Qt::LeftButton);
        QCOMPARE(form->EditIn->text(), QStringLiteral("/dati/a.txt"));
        QCOMPARE(form->EditOut->text(), QStringLiteral("/dati/b.tx2"));

        const QList<FileDialog>& run = dialogs.file_dialogs;
        QCOMPARE(run.size(), 4);
        const QList<FileDialog::Kind> kinds = {run[0].kind, run[1].kind, run[2].kind, run[3].kind};
        QCOMPARE(kinds, (QList{FileDialog::Kind::open, FileDialog::Kind::open,
                               FileDialog::Kind::save, FileDialog::Kind::save}));
        const QStringList offered = {run[0].file_name, run[1].file_name, run[2].file_name,
                                     run[3].file_name};
        // Each second dialog offers what the first one of its kind returned, so the choice has to
        // be read back from the box.
        QCOMPARE(offered, (QStringList{"", "/dati/a.txt", "", "/dati/b.tx2"}));
        for (const FileDialog& dialog : run) QCOMPARE(dialog.initial_dir, folder);
        QVERIFY(dialogs.boxes.isEmpty());
    }

    // An existing output is kept on No and overwritten on Yes; the run reads the boxes'
    // names, the period and the check box, and puts the separator back.
    void convertAnsweringNoThenYes() {
        QVERIFY(dir.isValid());
        write(input(), ticker_input);
        write(output(), "vecchio");
        form->EditIn->setText(input());
        form->EditOut->setText(output());
        // ticker_output has no last bar, so the option that would write the unfinished period has
        // to be off.
        form->CheckBoxUltimaBarra->setChecked(false);
        // The expected output has decimal commas, so '#' can't be what the run writes with;
        // finding it again afterwards shows that it was restored.
        set_decimal_separator('#');
        const ShownBox question{
            ShownBox::Kind::question,
            QStringLiteral("Il file %1 esiste già. Si desidera sovrascriverlo?").arg(output()),
            QStringLiteral("Confermare")};

        dialogs.answer_yes = false;
        convert();
        // After No the question must be the only box: neither a completion nor an error follows.
        QCOMPARE(dialogs.boxes, QList<ShownBox>{question});
        QCOMPARE(contents(output()), QByteArray("vecchio"));

        // The recorded boxes pile up over conversions, so they are emptied before the second one.
        dialogs.boxes.clear();
        dialogs.answer_yes = true;
        convert();
        QCOMPARE(dialogs.boxes.size(), 2);
        QCOMPARE(dialogs.boxes.first(), question);
        QVERIFY(is_ticker_completion(dialogs.boxes.last()));
        QCOMPARE(contents(output()), ticker_output);
        QCOMPARE(decimal_separator(), '#');
        // No waiting cursor may be left behind once the run has ended.
        QVERIFY(!QGuiApplication::overrideCursor());
    }

    void failures_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("period");
        QTest::addColumn<QString>("message");
        // A null array means that no input file is written at all, unlike an empty one, which
        // would be written as an empty file.
        QTest::newRow("missing input") << QByteArray() << "5"
                                       << "File not found.";
        QTest::newRow("a period of 2000") << ticker_input << "2000"
                                          << "Invalid argument to time encode.";
        QTest::newRow("a message with its full stop") << crlf({"Data;Ora"}) << "5"
                                                      << "Il file non ha un formato accettabile.";
        QTest::newRow("a message that is not ASCII")
            << crlf({"<ticker>,<date>"}) << "5"
            << QStringLiteral("Il formato MetaStock ASCII non è supportato.");
        QTest::newRow("a price that would clear a terminal")
            << crlf({"ticker\tx", "ABC\tD1\t0930\t1\n\x1B[2J\x07\t100"}) << "5"
            << "'1\\n\\x1B[2J\\x07' is not a valid floating point value.\nRiga 2.";
    }

    // The error box shows the failure under the application's title; the window stays as it
    // was and the next conversion works.
    void failures() {
        QFETCH(QByteArray, content);
        QFETCH(QString, period);
        QFETCH(QString, message);
        QVERIFY(dir.isValid());
        QFile::remove(input());
        // The check is for null, not for empty, to keep the missing file apart from an empty one.
        // The file of an earlier row is removed just above for the same reason.
        if (!content.isNull()) write(input(), content);
        form->EditIn->setText(input());
        form->EditOut->setText(output());
        form->SpinEditPeriodo->setFocus();
        // With the old "5" selected, the typed digits replace it; otherwise they would be added to
        // it. Typing also takes the period through the box's own key filter.
        editor_of(form->SpinEditPeriodo)->selectAll();
        QTest::keyClicks(form->SpinEditPeriodo, period);
        // An output left by the previous row would bring up the overwrite question, and the error
        // would no longer be the only box.
        QFile::remove(output());
        set_decimal_separator('#');
        // Connected after the handler: reached only if the failure did not unwind past Qt.
        QSignalSpy clicks(form->BtnConverti, &QPushButton::clicked);

        convert();
        QCOMPARE(dialogs.boxes,
                 (QList<ShownBox>{{ShownBox::Kind::error, message, "window_tests"}}));
        QCOMPARE(clicks.count(), 1);
        QVERIFY(!form->BtnConverti->isDown());
        // The separator has to be restored on the failing path too.
        QCOMPARE(decimal_separator(), '#');
        QVERIFY(!QGuiApplication::overrideCursor());
        QVERIFY(form->isVisible());
        QCOMPARE(form->EditIn->text(), input());
        QCOMPARE(form->EditOut->text(), output());
        // The period stays as typed: a value that the conversion refuses is not corrected in the
        // box.
        QCOMPARE(editor_of(form->SpinEditPeriodo)->text(), period);

        // The same window now converts a good file, which shows that the failure left nothing
        // behind that blocks a later run.
        dialogs.boxes.clear();
        write(input(), ticker_input);
        QFile::remove(output());
        editor_of(form->SpinEditPeriodo)->setText(QStringLiteral("5"));
        convert();
        QCOMPARE(dialogs.boxes.size(), 1);
        QVERIFY(is_ticker_completion(dialogs.boxes.first()));
    }

    // Two failures, each with and without an output already there: one found while reading the
    // data, one caused by the period.
    void failedRunKeepsTheOutput_data() {
        QTest::addColumn<QString>("period");
        QTest::addColumn<bool>("existed");
        QTest::newRow("a bad data line, old output") << "5" << true;
        QTest::newRow("a bad data line, no output") << "5" << false;
        QTest::newRow("a period of 2000, old output") << "2000" << true;
        QTest::newRow("a period of 2000, no output") << "2000" << false;
    }

    // After a failure an existing output is as it was, none is created, and nothing is left
    // beside it.
    void failedRunKeepsTheOutput() {
        QFETCH(QString, period);
        QFETCH(bool, existed);
        QVERIFY(dir.isValid());
        // The period also picks the failure: "5" goes with a damaged file, "2000" with a good file
        // that fails because of the period.
        const bool bad_line = period == QStringLiteral("5");
        write(input(), bad_line
                           ? crlf({"ticker\tx", "ABC\tD1\t0930\t1\t100", "ABC\tD1\t0931\tx\t1"})
                           : ticker_input);
        QFile::remove(output());
        if (existed) write(output(), "vecchio");
        form->EditIn->setText(input());
        form->EditOut->setText(output());
        editor_of(form->SpinEditPeriodo)->setText(period);
        // Yes lets the run go on past the overwrite question; with No it would end before the
        // failure under test.
        dialogs.answer_yes = true;

        convert();
        const QString error =
            bad_line ? QStringLiteral("'x' is not a valid floating point value.\nRiga 3.")
                     : QStringLiteral("Invalid argument to time encode.");
        // The error is the last box, not always the only one: where an output existed, the
        // question comes before it.
        QCOMPARE(dialogs.boxes.last(), (ShownBox{ShownBox::Kind::error, error, "window_tests"}));
        QCOMPARE(contents(output()), existed ? QByteArray("vecchio") : QByteArray("<missing>"));
        const QStringList expected =
            existed ? QStringList{"in.txt", "out.tx2"} : QStringList{"in.txt"};
        // Hidden and system entries are listed as well, so that a temporary file under such a name
        // would be noticed. Sorting by name fixes the order that the expected list relies on.
        QCOMPARE(
            QDir(dir.path())
                .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                           QDir::Name),
            expected);
    }

    // A file whose lines end with LF alone is converted as one line, and the completion box
    // says so and what reads it.
    void completionTellsTheWarnings() {
        QVERIFY(dir.isValid());
        write(input(), "ticker\tdate\ttime\tprice\tvol\nABC\tD1\t0930\t10\t100\n");
        // Without an output there is no question, so the completion box can be compared as the
        // only one.
        QFile::remove(output());
        form->EditIn->setText(input());
        form->EditOut->setText(output());
        form->CheckBoxUltimaBarra->setChecked(false);
        convert();
        QCOMPARE(dialogs.boxes,
                 QList<ShownBox>{completion_box(QStringLiteral(
                     "Operazione completata. \n\nAvviso: le righe finiscono con LF senza CR, e il "
                     "file si legge come una riga sola: convertirlo con vellaro-convert --lf o "
                     "nella pagina web, che leggono anche un LF da solo come fine riga."))});
    }

    // The tests' main starts the application with an Italian locale, whose decimal point is
    // a comma.
    void separatorFromTheSystemLocale() {
        // Checks the precondition first: under another locale the next comparison would say
        // nothing about how the separator is chosen.
        QCOMPARE(QLocale::system().decimalPoint(), QStringLiteral(","));
        QCOMPARE(startup_separator, ',');
    }

  public:
    // The separator handed in by the caller of run_action_tests. The live one can't be used for
    // the check, because earlier slots have set it to '#'.
    char startup_separator = 0;
};

// The value has to be stored before qExec, which runs all the slots. The result is Qt Test's count
// of failures, zero when everything passed.
int run_action_tests(ScriptedDialogs& dialogs, char startup_separator, int argc, char** argv) {
    ActionTest test(dialogs);
    test.startup_separator = startup_separator;
    return QTest::qExec(&test, argc, argv);
}

}  // namespace vellaro::ui::testing

#include "form_actions_test.moc"
