#pragma once

#include <QApplication>
#include <QString>
#include <string_view>

namespace vellaro::ui {

class Dialogs;

// The application object. At start-up it takes the decimal separator from the system's
// locale. A failure that leaves an event handler stops here, once: it is shown in the error
// box and the program goes on, so no exception ever crosses Qt's event loop.
class Application : public QApplication {
  public:
    Application(int& argc, char** argv, Dialogs& dialogs);

    // The error box's caption.
    const QString& title() const { return title_; }

    bool notify(QObject* receiver, QEvent* event) override;

  private:
    void show_failure(std::string_view message);

    Dialogs& dialogs_;
    QString title_;
};

// The executable's file name without folder and without everything from its first '.' on,
// first character as it stands and the rest in lower case.
QString application_title(const QString& executable_path);

}  // namespace vellaro::ui
