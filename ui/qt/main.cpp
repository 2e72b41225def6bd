#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QIcon>

#include "application.h"
#include "dialogs.h"
#include "form_vellaro.h"

namespace {

const QString app_id = QStringLiteral("it.vellaro.Vellaro");

// The icon files installed beside the program (PREFIX/bin and PREFIX/share), for a system
// whose icon theme cannot find them: without the hicolor theme's index there is none.
QIcon installed_icon() {
    const QDir themes(QCoreApplication::applicationDirPath() +
                      QStringLiteral("/../share/icons/hicolor"));
    QIcon icon;
    for (const int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        const QString file =
            themes.filePath(QStringLiteral("%1x%1/apps/%2.png").arg(size).arg(app_id));
        if (QFileInfo::exists(file)) icon.addFile(file, QSize(size, size));
    }
    return icon;
}

}  // namespace

int main(int argc, char* argv[]) {
    vellaro::ui::QtDialogs dialogs;
    vellaro::ui::Application application(argc, argv, dialogs);
    // The installed menu entry and icon carry this name: desktops match the running window
    // to them, and the window takes its icon from the icon theme.
    QGuiApplication::setDesktopFileName(app_id);
    QGuiApplication::setWindowIcon(QIcon::fromTheme(app_id, installed_icon()));
    // Qt has taken its own options out of the arguments already.
    vellaro::ui::TFormVellaro FormVellaro(dialogs, QCoreApplication::arguments().mid(1));
    FormVellaro.show();
    return application.exec();
}
