#include "application.h"

#include <QLibraryInfo>
#include <QLocale>
#include <exception>

#include "dialogs.h"
#include "ui/form/form_host.h"
#include "ui/form/form_rules.h"
#include "vellaro/decimal_separator.h"

namespace vellaro::ui {
namespace {

// The separator is one byte wide; a locale whose decimal point is not fails over to '.'.
char system_decimal_separator() {
    const QString point = QLocale::system().decimalPoint();
    if (point.size() != 1 || point.front().unicode() > 0x7f) return '.';
    return point.front().toLatin1();
}

}  // namespace

Application::Application(int& argc, char** argv, Dialogs& dialogs)
    : QApplication(argc, argv),
      dialogs_(dialogs),
      title_(QString::fromStdString(form::application_title(applicationFilePath().toStdString()))) {
    set_decimal_separator(system_decimal_separator());
    // The window is Italian, so Qt's boxes and dialogs are too. Without Qt's translations
    // installed (Debian's qt6-translations-l10n) they stay in English.
    if (qt_texts_.load(QStringLiteral("qtbase_it"),
                       QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        installTranslator(&qt_texts_);
    }
}

bool Application::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        show_current_failure();
    }
    // The failure has been dealt with: nothing else is to handle the event.
    return true;
}

void Application::show_current_failure() noexcept {
    try {
        const std::string shown = form::error_box_text();
        dialogs_.show_error(activeWindow(), QString::fromUtf8(shown.data(), shown.size()), title_);
    } catch (...) {
        // Nothing is left to show a failure of the error box itself.
    }
}

void run_handler(const std::function<void()>& handler) noexcept {
    try {
        handler();
    } catch (...) {
        if (auto* application = dynamic_cast<Application*>(QCoreApplication::instance())) {
            application->show_current_failure();
        }
    }
}

}  // namespace vellaro::ui
