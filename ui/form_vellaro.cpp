/*
 * Builds the converter's main window in Qt and acts as the host of the conversion it starts. The
 * constructor places and fills the controls, links the keyboard and only then connects the signals
 * to their handlers. The convert button passes the window itself to run_conversion, which gets
 * names, period and check box through the host methods and shows its questions and messages
 * through the same object. The boxes go through the Dialogs given at construction, and the cursor
 * shapes nest: waiting for the run, an arrow while a box is open.
 */
#include "form_vellaro.h"

#include <QApplication>
#include <QFile>
#include <QFontDatabase>
#include <QScreen>
#include <algorithm>
#include <initializer_list>

#include "conversion/file_names.h"

namespace vellaro::ui {
namespace {

// CustomizeWindowHint drops the default title bar buttons, so only the title and the close button
// named here remain.
constexpr Qt::WindowFlags window_flags = Qt::Window | Qt::CustomizeWindowHint |
                                         Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                                         Qt::MSWindowsFixedSizeDialogHint;

// The face the window was drawn for, or the one closest to it in metrics.
QFont window_font() {
    const bool original = QFontDatabase::families().contains(QStringLiteral("MS Sans Serif"));
    QFont font(original ? QStringLiteral("MS Sans Serif") : QStringLiteral("Liberation Sans"));
    font.setPointSize(8);
    return font;
}

// A cursor shape shown over the whole application for the life of the object.
class OverrideCursor {
  public:
    explicit OverrideCursor(Qt::CursorShape shape) { QApplication::setOverrideCursor(shape); }
    ~OverrideCursor() { QApplication::restoreOverrideCursor(); }
    // A copy would restore twice and so remove a shape that another object had set.
    OverrideCursor(const OverrideCursor&) = delete;
    OverrideCursor& operator=(const OverrideCursor&) = delete;
};

QString from_utf8(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

FileSpec file_named(const QString& name) {
    // Qt's own text becomes the bytes that the system uses for file names.
    return FileSpec{QFile::encodeName(name).toStdString(), false};
}

void place(QWidget* widget, const char* name, int left, int top, int width, int height) {
    widget->setObjectName(QLatin1StringView(name));
    widget->setGeometry(left, top, width, height);
}

// Labels draw from their top left corner and, like the original's auto-sized ones, grow to
// the right when their text needs more room than its face took there.
void set_caption(QLabel* label, const QString& text) {
    label->setText(text);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Never narrower than the placed width: a 63 pixel label whose text needs 90 becomes 90 wide,
    // one that needs 50 stays 63. The height is left alone.
    label->resize(std::max(label->width(), label->sizeHint().width()), label->height());
}

void set_step_number(QLabel* label, const QString& text) {
    QFont font = label->font();
    font.setBold(true);
    font.setPointSize(24);
    label->setFont(font);
    // After the font, because set_caption measures the text with the font the label has by then.
    set_caption(label, text);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, QColor(0, 0, 128));
    label->setPalette(palette);
}

void set_button(QPushButton* button, const QString& text, const QString& hint) {
    button->setText(text);
    button->setToolTip(hint);
    button->setCursor(Qt::PointingHandCursor);
    // Enter clicks the focused button, as Space does; no button takes Enter for the window.
    button->setAutoDefault(true);
}

}  // namespace

TFormVellaro::TFormVellaro(Dialogs& dialogs) : QWidget(nullptr, window_flags), dialogs_(dialogs) {
    setObjectName(QStringLiteral("FormVellaro"));
    setWindowTitle(QStringLiteral("Conversione intraday -> OHLC"));
    setFont(window_font());
    setFixedSize(486, 275);
    // Needs the fixed size set above, as rect() is measured here. On a free area of 1920 by 1040
    // at the origin the centre is 959, 519; less 242, 137 the window goes to 717, 382.
    move(QGuiApplication::primaryScreen()->availableGeometry().center() - rect().center());
    set_up_components();
    set_up_keyboard();

    // Connected after the set-up, so that giving the period its starting 5 does not run
    // SpinEditPeriodoChange.
    connect_handler(BtnSfogliaIn, &QPushButton::clicked, &TFormVellaro::BtnSfogliaInClick);
    connect_handler(BtnSfogliaOut, &QPushButton::clicked, &TFormVellaro::BtnSfogliaOutClick);
    connect_handler(SpinEditPeriodo, &SpinEdit::changed, &TFormVellaro::SpinEditPeriodoChange);
    connect_handler(BtnConverti, &QPushButton::clicked, &TFormVellaro::BtnConvertiClick);
    FormCreate();
}

void TFormVellaro::set_up_components() {
    place(Label3, "Label3", 24, 24, 28, 37);
    set_step_number(Label3, QStringLiteral("1."));
    place(Label1, "Label1", 64, 16, 63, 13);
    set_caption(Label1, QStringLiteral("&File &Originale:"));
    place(EditIn, "EditIn", 64, 32, 369, 21);
    place(BtnSfogliaIn, "BtnSfogliaIn", 432, 32, 21, 22);
    set_button(BtnSfogliaIn, QStringLiteral("..."), QStringLiteral("Sfoglia"));

    place(Label4, "Label4", 24, 95, 30, 37);
    set_step_number(Label4, QStringLiteral("2."));
    place(Label2, "Label2", 64, 88, 81, 13);
    set_caption(Label2, QStringLiteral("File da &Generare:"));
    place(EditOut, "EditOut", 64, 104, 369, 21);
    place(BtnSfogliaOut, "BtnSfogliaOut", 432, 104, 21, 22);
    set_button(BtnSfogliaOut, QStringLiteral("..."), QStringLiteral("Sfoglia"));

    place(Label6, "Label6", 24, 159, 30, 37);
    set_step_number(Label6, QStringLiteral("3."));
    place(Label7, "Label7", 64, 170, 80, 13);
    set_caption(Label7, QStringLiteral("&Periodo in minuti:"));
    place(SpinEditPeriodo, "SpinEditPeriodo", 158, 167, 49, 22);
    SpinEditPeriodo->setValue(5);
    place(CheckBoxUltimaBarra, "CheckBoxUltimaBarra", 224, 170, 249, 17);
    CheckBoxUltimaBarra->setText(QStringLiteral("&Emettere ultimo periodo anche se incompleto."));
    CheckBoxUltimaBarra->setChecked(true);

    place(Label5, "Label5", 24, 219, 30, 37);
    set_step_number(Label5, QStringLiteral("4."));
    place(BtnConverti, "BtnConverti", 64, 224, 75, 25);
    set_button(BtnConverti, QStringLiteral("&Vai !"), QStringLiteral("Esegue la conversione"));
}

void TFormVellaro::set_up_keyboard() {
    // Alt and the marked letter of a caption focus the box it names.
    Label1->setBuddy(EditIn);
    Label2->setBuddy(EditOut);
    Label7->setBuddy(SpinEditPeriodo);
    // The convert button comes before the step-3 controls.
    const std::initializer_list<QWidget*> order = {
        EditIn,      BtnSfogliaIn,        EditOut,        BtnSfogliaOut,
        BtnConverti, CheckBoxUltimaBarra, SpinEditPeriodo};
    for (auto previous = order.begin(), next = previous + 1; next != order.end();
         ++previous, ++next) {
        // Each call places one widget after the previous, so the pairs must go in chain order;
        // seven widgets make six calls.
        setTabOrder(*previous, *next);
    }
    EditIn->setFocus();
}

void TFormVellaro::FormCreate() {
    const QString folder = QCoreApplication::applicationDirPath();
    // QtDialogs uses this folder only while no file has been chosen; after that the remembered
    // name decides.
    OpenDialog1.initial_dir = folder;
    SaveDialog1.initial_dir = folder;
}

void TFormVellaro::BtnSfogliaInClick() {
    if (!dialogs_.choose_file(this, OpenDialog1)) return;
    EditIn->setText(OpenDialog1.file_name);
    // Only an empty box is filled, so an output name typed or chosen before is kept when the input
    // changes.
    if (EditOut->text().isEmpty()) {
        // Both conversions use UTF-8, so accented letters survive the way to std::string and back.
        const std::string output = replace_extension(OpenDialog1.file_name.toStdString(), ".tx2");
        EditOut->setText(QString::fromStdString(output));
    }
}

void TFormVellaro::BtnSfogliaOutClick() {
    if (dialogs_.choose_file(this, SaveDialog1)) EditOut->setText(SaveDialog1.file_name);
}

void TFormVellaro::SpinEditPeriodoChange() {
    // Setting 1 may signal a change again, but the second call finds 1 and does nothing, so this
    // cannot loop. Both 0 and -3 become 1.
    if (SpinEditPeriodo->value() < 1) SpinEditPeriodo->setValue(1);
}

void TFormVellaro::BtnConvertiClick() {
    // Restored by the destructor also when the run throws, so a failure does not leave the wait
    // cursor behind.
    OverrideCursor busy(Qt::WaitCursor);
    run_conversion(*this, Formato);
}

FileSpec TFormVellaro::input_file() {
    return file_named(EditIn->text());
}

FileSpec TFormVellaro::output_file() {
    return file_named(EditOut->text());
}

int TFormVellaro::period_minutes() {
    return SpinEditPeriodo->value();
}

bool TFormVellaro::last_bar_wanted() {
    return CheckBoxUltimaBarra->isChecked();
}

// The boxes wait for the user, so they show the normal cursor in the middle of a run.
bool TFormVellaro::ask_yes_no(std::string_view text, std::string_view caption) {
    // Pushed over the wait cursor of the run, which comes back when the box closes.
    OverrideCursor normal(Qt::ArrowCursor);
    return dialogs_.ask_yes_no(this, from_utf8(text), from_utf8(caption));
}

void TFormVellaro::inform(std::string_view text, std::string_view caption) {
    OverrideCursor normal(Qt::ArrowCursor);
    dialogs_.inform(this, from_utf8(text), from_utf8(caption));
}

}  // namespace vellaro::ui
