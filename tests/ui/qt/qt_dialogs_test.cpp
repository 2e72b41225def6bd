// The real file dialogs, answered from a timer while they run.
#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>

#include "form_test_case.h"

namespace vellaro::ui::testing {
namespace {

// Once the next file dialog is up, hands it to answer, which must close it. A message box
// that the dialog opens in turn is refused, and noted in asked.
void answer_next_dialog(std::function<void(QFileDialog&)> answer, bool& asked) {
    auto* poll = new QTimer(qApp);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, answer, &asked] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog) return;
        poll->stop();
        poll->deleteLater();
        // Lives no longer than the dialog, and so no longer than asked.
        auto* watch = new QTimer(dialog);
        QObject::connect(watch, &QTimer::timeout, dialog, [&asked] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                asked = true;
                box->reject();
            }
        });
        watch->start(20);
        answer(*dialog);
    });
    poll->start(20);
}

// Types the name into the dialog's name box and confirms, as the user would.
void confirm_name(QFileDialog& dialog, const QString& name) {
    auto* box = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    QVERIFY(box);
    box->setText(name);
    static_cast<QDialog&>(dialog).accept();   // QFileDialog's own checks run
    if (dialog.isVisible()) dialog.reject();  // it refused the name, or asked and was told No
}

// The texts that the dialog shows on widgets of that type, in the order they were made.
template <typename Widget>
QStringList texts_in(const QWidget& dialog) {
    QStringList texts;
    for (const Widget* widget : dialog.findChildren<Widget*>()) {
        if (widget->isVisible() && !widget->text().isEmpty()) texts << widget->text();
    }
    return texts;
}

// Once the next modal box or dialog is up, notes its title, buttons and labels, and closes it.
struct ShownTexts {
    QString title;
    QStringList buttons;
    QStringList labels;
};
void note_next_modal(ShownTexts& shown) {
    QTimer::singleShot(0, qApp, [&shown] {
        QTRY_VERIFY(QApplication::activeModalWidget());
        auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        QVERIFY(modal);
        shown = {modal->windowTitle(), texts_in<QAbstractButton>(*modal), texts_in<QLabel>(*modal)};
        modal->reject();
    });
}

}  // namespace

class QtDialogsTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    QtDialogs dialogs;

  private slots:
    // The open dialog takes a name that does not exist, and offers it again next time.
    void openTakesAMissingName() {
        QVERIFY(dir.isValid());
        FileDialog open{FileDialog::Kind::open, dir.path(), {}};
        const QString missing = dir.filePath(QStringLiteral("nuovo.txt"));
        bool asked = false;
        QString started_in;
        answer_next_dialog(
            [&](QFileDialog& dialog) {
                started_in = dialog.directory().absolutePath();
                confirm_name(dialog, missing);
            },
            asked);
        QVERIFY(dialogs.choose_file(nullptr, open));
        QCOMPARE(started_in, dir.path());
        QCOMPARE(open.file_name, missing);

        QStringList offered;
        answer_next_dialog(
            [&](QFileDialog& dialog) {
                offered = dialog.selectedFiles();
                dialog.reject();
            },
            asked);
        QVERIFY(!dialogs.choose_file(nullptr, open));
        QCOMPARE(offered, QStringList{missing});
        QCOMPARE(open.file_name, missing);
        QVERIFY(!asked);
    }

    // The save dialog takes an existing file without asking: the conversion asks.
    void saveNeverAsksAboutOverwriting() {
        QVERIFY(dir.isValid());
        const QString existing = dir.filePath(QStringLiteral("esiste.tx2"));
        QFile file(existing);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        FileDialog save{FileDialog::Kind::save, dir.path(), {}};
        bool asked = false;
        answer_next_dialog([&](QFileDialog& dialog) { confirm_name(dialog, existing); }, asked);
        QVERIFY(dialogs.choose_file(nullptr, save));
        QCOMPARE(save.file_name, existing);
        QVERIFY(!asked);
    }

    // Qt's own texts are Italian, whatever the locale: the question's buttons, and the file
    // dialogs' titles, buttons and labels.
    void italianTexts() {
        ShownTexts shown;
        note_next_modal(shown);
        dialogs.ask_yes_no(nullptr, QStringLiteral("Sovrascrivere?"), QStringLiteral("Confermare"));
        QCOMPARE(shown.buttons, (QStringList{QStringLiteral("&Sì"), QStringLiteral("&No")}));

        const QStringList labels = {QStringLiteral("Cerca in:"), QStringLiteral("&Nome del file:"),
                                    QStringLiteral("File di tipo:")};
        for (const auto kind : {FileDialog::Kind::open, FileDialog::Kind::save}) {
            const bool open = kind == FileDialog::Kind::open;
            FileDialog dialog{kind, QDir::tempPath(), {}};
            note_next_modal(shown);
            QVERIFY(!dialogs.choose_file(nullptr, dialog));
            QCOMPARE(shown.title, open ? QStringLiteral("Apri") : QStringLiteral("Salva come"));
            QCOMPARE(shown.buttons,
                     (QStringList{open ? QStringLiteral("&Apri") : QStringLiteral("&Salva"),
                                  QStringLiteral("Annulla")}));
            QCOMPARE(shown.labels, labels);
        }
    }
};

int run_qt_dialogs_tests(int argc, char** argv) {
    QtDialogsTest test;
    return QTest::qExec(&test, argc, argv);
}

}  // namespace vellaro::ui::testing

#include "qt_dialogs_test.moc"
