#pragma once

#include <QApplication>
#include <QString>
#include <QTranslator>
#include <functional>

namespace vellaro::ui {

class Dialogs;

// The application object. At start-up it takes the decimal separator from the system's
// locale and Qt's own texts (standard buttons, file dialogs) in Italian, whatever the locale. A
// failure that leaves an event handler stops here, once: it is shown in the error box and the
// program goes on, so no exception ever crosses Qt's event loop.
class Application : public QApplication {
  public:
    Application(int& argc, char** argv, Dialogs& dialogs);

    // The error box's caption.
    const QString& title() const { return title_; }

    bool notify(QObject* receiver, QEvent* event) override;

    // Shows the failure being handled in the error box.
    void show_current_failure() noexcept;

  private:
    Dialogs& dialogs_;
    QString title_;
    QTranslator qt_texts_;
};

// Runs an event handler connected to a signal. A failure that leaves it is shown here,
// before it could unwind through Qt's own code, which is not built to let exceptions pass.
void run_handler(const std::function<void()>& handler) noexcept;

}  // namespace vellaro::ui
