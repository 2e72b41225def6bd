#pragma once

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStringList>
#include <QWidget>
#include <cstdint>

#include "application.h"
#include "dialogs.h"
#include "spin_edit.h"
#include "ui/form/form_host.h"

namespace vellaro::ui {

// The program's one window: the user names the input and output files, chooses the bar
// length and the last-bar option, and starts the conversion, which reads each setting from
// its control when it needs it.
class TFormVellaro : public QWidget, private form::FormView {
    Q_OBJECT

  public:
    // arguments: the command line's, the program's name left out; a file named there fills
    // step 1 at start-up.
    explicit TFormVellaro(Dialogs& dialogs, const QStringList& arguments = {});

    // Fills step 1 with the file as browsing for it does: for a file dropped on the window
    // and one named on the command line.
    void open_input(const QString& name);

    // The components, created in this order; each one's object name is its member's name.
    QLabel* const Label3 = new QLabel(this);
    QLabel* const Label1 = new QLabel(this);
    QLineEdit* const EditIn = new QLineEdit(this);
    QPushButton* const BtnSfogliaIn = new QPushButton(this);
    QLabel* const Label4 = new QLabel(this);
    QLabel* const Label2 = new QLabel(this);
    QLineEdit* const EditOut = new QLineEdit(this);
    QPushButton* const BtnSfogliaOut = new QPushButton(this);
    QLabel* const Label6 = new QLabel(this);
    QLabel* const Label7 = new QLabel(this);
    SpinEdit* const SpinEditPeriodo = new SpinEdit(this);
    QCheckBox* const CheckBoxUltimaBarra = new QCheckBox(this);
    QLabel* const Label5 = new QLabel(this);
    QPushButton* const BtnConverti = new QPushButton(this);
    FileDialog OpenDialog1{FileDialog::Kind::open, {}, {}};
    FileDialog SaveDialog1{FileDialog::Kind::save, {}, {}};

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QWidget* component(std::string_view name) const;
    void focus_by_keyboard(QWidget* box);
    void set_up_components();
    void set_up_keyboard();
    void set_up_drops();

    // Connects a handler so that a failure leaving it reaches the error box.
    template <typename Sender, typename Signal>
    void connect_handler(Sender* sender, Signal signal, void (TFormVellaro::*handler)()) {
        connect(sender, signal, this,
                [this, handler] { run_handler([this, handler] { (this->*handler)(); }); });
    }

    void FormCreate();
    void BtnSfogliaInClick();
    void BtnSfogliaOutClick();
    void SpinEditPeriodoChange();
    void BtnConvertiClick();

    std::string input_name() override;
    std::string output_name() override;
    std::string period_text() override;
    bool last_bar_checked() override;
    bool ask_yes_no(std::string_view text, std::string_view caption) override;
    void inform(std::string_view text, std::string_view caption) override;

    Dialogs& dialogs_;
    // The layout code of the last conversion's input.
    std::uint8_t Formato = 0;
};

}  // namespace vellaro::ui
