#include "form_vellaro.h"

#include <QApplication>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QMimeData>
#include <QScreen>
#include <algorithm>
#include <functional>
#include <initializer_list>
#include <vector>

#include "ui/form/form_layout.h"
#include "ui/form/form_rules.h"

namespace vellaro::ui {
namespace {

constexpr Qt::WindowFlags window_flags = Qt::Window | Qt::CustomizeWindowHint |
                                         Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                                         Qt::MSWindowsFixedSizeDialogHint;

QString from_utf8(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Alt and a key that types a character. One bound to a caption never gets here: it is a
// shortcut, taken before the focused box sees the key.
bool is_unbound_alt_key(const QKeyEvent& key) {
    const Qt::KeyboardModifiers held = key.modifiers();
    return (held & Qt::AltModifier) && !(held & Qt::ControlModifier) && !key.text().isEmpty() &&
           key.text().front().isPrint();
}

// The folder the file dialogs start in: the program's own, where it was unpacked or built
// beside its examples. An installed program's folder, which the user cannot write, holds
// only the system's programs: there the dialogs start in the user's home.
QString first_dialog_folder() {
    const QString folder = QCoreApplication::applicationDirPath();
    return QFileInfo(folder).isWritable() ? folder : QDir::homePath();
}

// The face the window was drawn for, or the one closest to it in metrics.
QFont window_font() {
    const QString face = from_utf8(form::font_face);
    const bool original = QFontDatabase::families().contains(face);
    QFont font(original ? face : QStringLiteral("Liberation Sans"));
    font.setPointSize(form::font_points);
    return font;
}

// A cursor shape shown over the whole application for the life of the object.
class OverrideCursor {
  public:
    explicit OverrideCursor(Qt::CursorShape shape) { QApplication::setOverrideCursor(shape); }
    ~OverrideCursor() { QApplication::restoreOverrideCursor(); }
    OverrideCursor(const OverrideCursor&) = delete;
    OverrideCursor& operator=(const OverrideCursor&) = delete;
};

std::string file_name(const QString& name) {
    return QFile::encodeName(name).toStdString();
}

// Labels draw from their top left corner and, like the original's auto-sized ones, grow to
// the right when their text needs more room than its face took there.
void set_caption(QLabel* label, const QString& text) {
    label->setText(text);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->resize(std::max(label->width(), label->sizeHint().width()), label->height());
}

void set_step_number(QLabel* label, const QString& text) {
    QFont font = label->font();
    font.setBold(true);
    font.setPointSize(form::step_number_points);
    label->setFont(font);
    set_caption(label, text);
    QPalette palette = label->palette();
    const auto& navy = form::step_number_colour;
    palette.setColor(QPalette::WindowText, QColor(navy[0], navy[1], navy[2]));
    label->setPalette(palette);
}

void set_button(QPushButton* button, const QString& text, const QString& hint) {
    button->setText(text);
    button->setToolTip(hint);
    button->setCursor(Qt::PointingHandCursor);
    // Enter clicks the focused button, as Space does; no button takes Enter for the window.
    button->setAutoDefault(true);
}

// Gives the widget the control's caption, hint, font and starting state.
void set_up_as(QWidget* widget, const form::Control& control) {
    const QString caption = from_utf8(form::shown_caption(control.caption));
    switch (control.kind) {
        case form::Kind::label:
            if (control.step_number) {
                set_step_number(static_cast<QLabel*>(widget), caption);
            } else {
                set_caption(static_cast<QLabel*>(widget), caption);
            }
            break;
        case form::Kind::edit:
            static_cast<QLineEdit*>(widget)->setText(caption);
            break;
        case form::Kind::button:
            set_button(static_cast<QPushButton*>(widget), caption, from_utf8(control.hint));
            break;
        case form::Kind::check_box:
            static_cast<QCheckBox*>(widget)->setText(caption);
            static_cast<QCheckBox*>(widget)->setChecked(form::last_bar_at_start);
            break;
        case form::Kind::spin_edit:
            static_cast<SpinEdit*>(widget)->setValue(form::period_value(control.caption));
            break;
    }
}

// The first of the dragged items that is a file on this computer; empty when none is.
QString first_local_file(const QMimeData* dragged) {
    if (dragged == nullptr) return {};
    for (const QUrl& url : dragged->urls()) {
        if (url.isLocalFile()) return url.toLocalFile();
    }
    return {};
}

// Takes a local file dragged over the window or any of its boxes, which would otherwise
// type its address as text. Only a copy is accepted: a move would let the file manager
// delete the file that was dropped.
class FileDrops final : public QObject {
  public:
    FileDrops(QObject* parent, std::function<void(const QString&)> open)
        : QObject(parent), open_(std::move(open)) {}

    bool eventFilter(QObject*, QEvent* event) override {
        const QEvent::Type type = event->type();
        if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop) {
            return false;
        }
        auto* drag = static_cast<QDropEvent*>(event);
        const QString file = first_local_file(drag->mimeData());
        if (file.isEmpty()) return false;
        if (!(drag->possibleActions() & Qt::CopyAction)) {
            drag->ignore();
            return true;
        }
        drag->setDropAction(Qt::CopyAction);
        drag->accept();
        if (type == QEvent::Drop) open_(file);
        return true;
    }

  private:
    std::function<void(const QString&)> open_;
};

}  // namespace

TFormVellaro::TFormVellaro(Dialogs& dialogs, const QStringList& arguments)
    : QWidget(nullptr, window_flags), dialogs_(dialogs) {
    setObjectName(from_utf8(form::window_name));
    setWindowTitle(from_utf8(form::window_caption));
    setFont(window_font());
    setFixedSize(form::client_width, form::client_height);
    move(QGuiApplication::primaryScreen()->availableGeometry().center() - rect().center());
    set_up_components();
    set_up_keyboard();
    set_up_drops();

    connect_handler(BtnSfogliaIn, &QPushButton::clicked, &TFormVellaro::BtnSfogliaInClick);
    connect_handler(BtnSfogliaOut, &QPushButton::clicked, &TFormVellaro::BtnSfogliaOutClick);
    connect_handler(SpinEditPeriodo, &SpinEdit::changed, &TFormVellaro::SpinEditPeriodoChange);
    connect_handler(BtnConverti, &QPushButton::clicked, &TFormVellaro::BtnConvertiClick);
    FormCreate();

    std::vector<std::string> names;
    for (const QString& argument : arguments) names.push_back(file_name(argument));
    if (const auto input = form::input_from_arguments(names)) {
        const QString name = QFile::decodeName(QByteArray::fromStdString(*input));
        run_handler([this, name] { open_input(QFileInfo(name).absoluteFilePath()); });
    }
}

QWidget* TFormVellaro::component(std::string_view name) const {
    return findChild<QWidget*>(from_utf8(name), Qt::FindDirectChildrenOnly);
}

void TFormVellaro::set_up_components() {
    // Each member is named after the control it draws.
    const std::pair<QWidget*, const char*> members[] = {
        {Label3, "Label3"},
        {Label1, "Label1"},
        {EditIn, "EditIn"},
        {BtnSfogliaIn, "BtnSfogliaIn"},
        {Label4, "Label4"},
        {Label2, "Label2"},
        {EditOut, "EditOut"},
        {BtnSfogliaOut, "BtnSfogliaOut"},
        {Label6, "Label6"},
        {Label7, "Label7"},
        {SpinEditPeriodo, "SpinEditPeriodo"},
        {CheckBoxUltimaBarra, "CheckBoxUltimaBarra"},
        {Label5, "Label5"},
        {BtnConverti, "BtnConverti"}};
    for (const auto& [widget, name] : members) widget->setObjectName(QLatin1StringView(name));
    for (const form::Control& control : form::controls()) {
        QWidget* widget = component(control.name);
        widget->setGeometry(control.left, control.top, control.width, control.height);
        set_up_as(widget, control);
    }
}

void TFormVellaro::set_up_keyboard() {
    // Alt and the marked letter of a caption focus the box it names.
    for (const form::Control& control : form::controls()) {
        if (!control.buddy.empty()) {
            static_cast<QLabel*>(component(control.name))->setBuddy(component(control.buddy));
        }
        component(control.name)->installEventFilter(this);
    }
    const auto order = form::tab_order();
    for (std::size_t i = 1; i < order.size(); ++i) {
        setTabOrder(component(order[i - 1]), component(order[i]));
    }
    EditIn->setFocus();
}

// A label's accelerator selects the whole text of its box, also when the box has the focus
// already: Qt's own selects it only as the focus arrives. Alt and a letter that is no
// accelerator beeps, as on Windows, instead of typing the letter into the box.
bool TFormVellaro::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Shortcut) {
        const auto* label = qobject_cast<QLabel*>(watched);
        if (label != nullptr && label->buddy() != nullptr) {
            focus_by_keyboard(label->buddy());
            return true;
        }
    }
    if (event->type() == QEvent::KeyPress && is_unbound_alt_key(*static_cast<QKeyEvent*>(event))) {
        QApplication::beep();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void TFormVellaro::set_up_drops() {
    auto* drops = new FileDrops(
        this, [this](const QString& file) { run_handler([this, file] { open_input(file); }); });
    setAcceptDrops(true);
    installEventFilter(drops);
    for (QWidget* child : findChildren<QWidget*>()) child->installEventFilter(drops);
}

void TFormVellaro::focus_by_keyboard(QWidget* box) {
    box->setFocus(Qt::ShortcutFocusReason);
    if (auto* edit = qobject_cast<QLineEdit*>(box)) edit->selectAll();
    if (auto* spin_edit = qobject_cast<SpinEdit*>(box)) spin_edit->selectAll();
}

void TFormVellaro::FormCreate() {
    const QString folder = first_dialog_folder();
    OpenDialog1.initial_dir = folder;
    SaveDialog1.initial_dir = folder;
}

void TFormVellaro::BtnSfogliaInClick() {
    if (dialogs_.choose_file(this, OpenDialog1)) open_input(OpenDialog1.file_name);
}

// The open dialog offers the file next time, as after choosing it there.
void TFormVellaro::open_input(const QString& name) {
    OpenDialog1.file_name = name;
    EditIn->setText(name);
    const auto output =
        form::output_for_chosen_input(name.toStdString(), EditOut->text().toStdString());
    if (output) EditOut->setText(QString::fromStdString(*output));
}

void TFormVellaro::BtnSfogliaOutClick() {
    if (dialogs_.choose_file(this, SaveDialog1)) EditOut->setText(SaveDialog1.file_name);
}

void TFormVellaro::SpinEditPeriodoChange() {
    const int value = SpinEditPeriodo->value();
    if (form::corrected_period(value) != value) {
        SpinEditPeriodo->setValue(form::corrected_period(value));
    }
}

void TFormVellaro::BtnConvertiClick() {
    OverrideCursor busy(Qt::WaitCursor);
    form::convert(*this, Formato);
}

std::string TFormVellaro::input_name() {
    return file_name(EditIn->text());
}

std::string TFormVellaro::output_name() {
    return file_name(EditOut->text());
}

std::string TFormVellaro::period_text() {
    return SpinEditPeriodo->text().toStdString();
}

bool TFormVellaro::last_bar_checked() {
    return CheckBoxUltimaBarra->isChecked();
}

// The boxes wait for the user, so they show the normal cursor in the middle of a run.
bool TFormVellaro::ask_yes_no(std::string_view text, std::string_view caption) {
    OverrideCursor normal(Qt::ArrowCursor);
    return dialogs_.ask_yes_no(this, from_utf8(text), from_utf8(caption));
}

void TFormVellaro::inform(std::string_view text, std::string_view caption) {
    OverrideCursor normal(Qt::ArrowCursor);
    dialogs_.inform(this, from_utf8(text), from_utf8(caption));
}

}  // namespace vellaro::ui
