#include <QGuiApplication>
#include <QIcon>

#include "application.h"
#include "dialogs.h"
#include "form_vellaro.h"

int main(int argc, char* argv[]) {
    vellaro::ui::QtDialogs dialogs;
    vellaro::ui::Application application(argc, argv, dialogs);
    // The installed menu entry and icon carry this name: desktops match the running window
    // to them, and the window takes its icon from the icon theme.
    QGuiApplication::setDesktopFileName(QStringLiteral("it.vellaro.Vellaro"));
    QGuiApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("it.vellaro.Vellaro")));
    vellaro::ui::TFormVellaro FormVellaro(dialogs);
    FormVellaro.show();
    return application.exec();
}
