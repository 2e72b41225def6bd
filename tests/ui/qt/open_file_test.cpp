// Opening a file in the window without browsing: dropped on it, or named on the command line.
#include <QDir>
#include <QDropEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QTest>
#include <QUrl>

#include "form_test_case.h"

namespace vellaro::ui::testing {
namespace {

// Drags the items over the widget and drops them there, as a file manager does, with their
// addresses as text too; whether the widget took the drag.
bool drop(QWidget* target, const QList<QUrl>& urls, Qt::DropActions offered) {
    QMimeData dragged;
    dragged.setUrls(urls);
    QStringList addresses;
    for (const QUrl& url : urls) addresses << url.toString();
    // A Qt line edit by default takes a dragged text and inserts it; with the addresses there as
    // text too, a box that still did so would show up in the checks.
    dragged.setText(addresses.join('\n'));
    const QPointF at(target->width() / 2.0, target->height() / 2.0);
    // The drop follows only an accepted enter event, as in a real drag, so a refused drag ends
    // here with nothing dropped.
    QDragEnterEvent enter(at.toPoint(), offered, &dragged, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &enter);
    if (!enter.isAccepted()) return false;
    QDropEvent dropped(at, offered, &dragged, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &dropped);
    // The target must settle on a copy: a move would tell the drag's source that it may delete its
    // own file.
    return dropped.isAccepted() && dropped.dropAction() == Qt::CopyAction;
}

}  // namespace

class OpenFileTest : public FormTestCase {
    Q_OBJECT
    using FormTestCase::FormTestCase;

    // Turns the table's target names into widgets. The window itself needs its own case because
    // findChild looks only below it, and the period editor is reached through its spin box; other
    // names are object names, and an unknown one gives null.
    QWidget* widget(const QString& name) {
        if (name == QLatin1String("FormVellaro")) return form.get();
        if (name == QLatin1String("period editor")) return editor_of(form->SpinEditPeriodo);
        return form->findChild<QWidget*>(name);
    }

  private slots:
    void dropAFile_data() {
        // before is the text of the output box ahead of the drop, input and output the texts
        // expected after it; an empty input stands for a refused drop.
        QTest::addColumn<QString>("target");
        QTest::addColumn<QList<QUrl>>("urls");
        QTest::addColumn<int>("offered");
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("output");
        const auto file = [](const char* path) { return QUrl::fromLocalFile(path); };
        // Kept as an int, the type of the offered column, and turned back into Qt::DropActions in
        // dropAFile.
        const int copy = Qt::CopyAction | Qt::MoveAction;
        QTest::newRow("on the input box")
            << "EditIn" << QList{file("/dati/titolo.txt")} << copy << ""
            << "/dati/titolo.txt"
            << "/dati/titolo.tx2";
        // The name derived from this input would be /dati/città.tx2, but the output box is not
        // empty and keeps /altro/x.out.
        QTest::newRow("on the output box, which holds a name")
            << "EditOut" << QList{file("/dati/città.txt")} << copy << "/altro/x.out"
            << QStringLiteral("/dati/città.txt") << "/altro/x.out";
        QTest::newRow("on the window, beside a label")
            << "FormVellaro" << QList{file("/dati/a b.txt")} << copy << ""
            << "/dati/a b.txt"
            << "/dati/a b.tx2";
        QTest::newRow("on the period box")
            << "period editor" << QList{file("/dati/p.txt")} << copy << ""
            << "/dati/p.txt"
            << "/dati/p.tx2";
        // The web address is passed over, 2.txt is taken and 3.txt ignored.
        QTest::newRow("the first local file of several")
            << "EditIn"
            << QList{QUrl("https://esempio.it/x.txt"), file("/dati/2.txt"), file("/dati/3.txt")}
            << copy << ""
            << "/dati/2.txt"
            << "/dati/2.tx2";
        QTest::newRow("no local file: refused")
            << "FormVellaro" << QList{QUrl("https://esempio.it/x.txt")} << copy << ""
            << ""
            << "";
        QTest::newRow("only a move offered: refused, the file stays where it is")
            << "EditIn" << QList{file("/dati/titolo.txt")} << int(Qt::MoveAction) << ""
            << ""
            << "";
    }

    // A local file dropped anywhere on the window fills step 1 as browsing does; the open
    // dialog then offers it. It is never typed into a box as text.
    void dropAFile() {
        QFETCH(QString, target);
        QFETCH(QList<QUrl>, urls);
        QFETCH(int, offered);
        QFETCH(QString, before);
        QFETCH(QString, input);
        QFETCH(QString, output);
        QVERIFY(form->acceptDrops());
        form->EditOut->setText(before);
        const bool taken = drop(widget(target), urls, Qt::DropActions(offered));
        // Refused rows expect an empty input, so taken must be false for exactly those.
        QCOMPARE(taken, !input.isEmpty());
        QCOMPARE(form->EditIn->text(), input);
        QCOMPARE(form->EditOut->text(), before.isEmpty() ? output : before);
        QCOMPARE(form->OpenDialog1.file_name, input);
        QVERIFY(dialogs.file_dialogs.isEmpty());
        QVERIFY(dialogs.boxes.isEmpty());
    }

    void argumentAtStartUp_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("input");
        // The expected full name is built from the folder the tests run in, since a relative name
        // is resolved against it.
        const QString here = QDir::currentPath();
        QTest::newRow("none") << QStringList{} << "";
        QTest::newRow("a full name") << QStringList{"/dati/titolo.txt"} << "/dati/titolo.txt";
        QTest::newRow("a name in the current folder, made full")
            << QStringList{"dati/titolo.txt"} << here + "/dati/titolo.txt";
        QTest::newRow("options passed over")
            << QStringList{"--help", "/dati/t.txt"} << "/dati/t.txt";
        QTest::newRow("only an option") << QStringList{"--help"} << "";
    }

    // The file named on the command line fills step 1 as browsing does.
    void argumentAtStartUp() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, input);
        // A second window, beside the one from init, because the arguments are handed over on
        // construction; it is never shown.
        TFormVellaro started(dialogs, arguments);
        QCOMPARE(started.EditIn->text(), input);
        QString output = input;
        // /dati/titolo.txt gives /dati/titolo.tx2; with no file named, both boxes stay empty.
        if (!input.isEmpty()) output.replace(QLatin1String(".txt"), QLatin1String(".tx2"));
        QCOMPARE(started.EditOut->text(), output);
        QCOMPARE(started.OpenDialog1.file_name, input);
        QVERIFY(dialogs.boxes.isEmpty());
    }
};

// qExec runs each test slot once for every row of its _data table, with init and cleanup around
// each row, so no row sees another's window.
int run_open_file_tests(ScriptedDialogs& dialogs, int argc, char** argv) {
    OpenFileTest test(dialogs);
    return QTest::qExec(&test, argc, argv);
}

}  // namespace vellaro::ui::testing

#include "open_file_test.moc"
