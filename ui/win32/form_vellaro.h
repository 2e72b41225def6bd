#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "dialogs.h"
#include "ui/form/form_host.h"
#include "ui/form/form_layout.h"
#include "windows_api.h"

namespace vellaro::ui {

class Application;

// The program's one window, drawn with the Windows API from the form's description: the
// user names the input and output files, chooses the bar length and the last-bar option,
// and starts the conversion, which reads each setting from its control when it needs it.
// Its keyboard follows the description too: tab order, accelerators, Enter and Esc.
class TFormVellaro final : private form::FormView {
  public:
    // arguments: the command line's, the program's name left out; a file named there fills
    // step 1 at start-up.
    TFormVellaro(Application& application, Dialogs& dialogs,
                 const std::vector<std::wstring>& arguments = {});
    ~TFormVellaro() override;
    TFormVellaro(const TFormVellaro&) = delete;
    TFormVellaro& operator=(const TFormVellaro&) = delete;

    HWND window() const { return window_; }
    // The control of that name; the period box's edit for "SpinEditPeriodo".
    HWND control(std::string_view name) const;
    HWND period_arrows() const { return arrows_; }
    HWND hints() const { return hints_; }

    void show();
    // Fills step 1 with the file as browsing for it does: for a file dropped on the window
    // and one named on the command line.
    void open_input(const std::wstring& name);
    // Handles one message of the loop: the window's own keys, then the usual dispatch.
    void process(MSG& message);

    FileDialog OpenDialog1{FileDialog::Kind::open, {}, {}};
    FileDialog SaveDialog1{FileDialog::Kind::save, {}, {}};

    // The window class's procedure: hands each message to the window it belongs to.
    static LRESULT CALLBACK window_procedure(HWND window, UINT message, WPARAM w, LPARAM l);

  private:
    static LRESULT CALLBACK period_edit_procedure(HWND edit, UINT message, WPARAM w, LPARAM l,
                                                  UINT_PTR id, DWORD_PTR form);
    LRESULT handle(HWND window, UINT message, WPARAM w, LPARAM l);
    void create_controls();
    void create_control(const form::Control& control, int id);
    void create_period_arrows();
    void create_hints();
    void open_from_arguments(const std::vector<std::wstring>& arguments);
    void drop_files(HDROP drop);
    void size_labels();
    int scaled(int pixels) const;
    // The description of the control drawn in that window; null for any other window.
    const form::Control* described(HWND drawn) const;
    bool handle_key(const MSG& message);
    void move_focus(bool forward);
    void focus_by_keyboard(HWND control);
    bool run_accelerator(char letter);
    void command(int id, int notification);
    LRESULT colour_of(HDC dc, HWND control);
    void step_period(int steps);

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

    Application& application_;
    Dialogs& dialogs_;
    HWND window_ = nullptr;
    std::array<HWND, form::control_count> controls_{};  // in the order of form::controls()
    HWND arrows_ = nullptr;
    HWND hints_ = nullptr;
    HWND focus_before_deactivation_ = nullptr;
    int dpi_ = 96;
    HFONT font_ = nullptr;
    HFONT step_font_ = nullptr;
    bool busy_ = false;
    // The layout code of the last conversion's input.
    std::uint8_t Formato = 0;
};

// Window text as UTF-8, and back.
std::string text_of(HWND control);
void set_text(HWND control, std::string_view text);

}  // namespace vellaro::ui
