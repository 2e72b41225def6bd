/*
 * Builds the conversion window from the control table in the form rules and turns Windows messages
 * into handler calls. The position in that table links everything: it gives the control id, the
 * slot in controls_ and the way back from a handle to its description. Messages from the loop pass
 * through process(), which takes the keyboard shortcuts first, and the rest reach handle() through
 * window_procedure(). Buttons, accelerators and Enter meet in command(), which runs the handlers
 * behind the application's exception barrier. The control texts hold the settings, and the
 * conversion gets them through the view methods at the end.
 */
#include "form_vellaro.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>
#include <string>

#include "application.h"
#include "ui/form/form_rules.h"
#include "vellaro/conversion_run.h"
#include "vellaro/decimal_separator.h"
#include "vellaro/wide_text.h"

namespace vellaro::ui {
namespace {

constexpr wchar_t window_class[] = L"TFormVellaro";
// There is no sizing border and no minimize or maximize box, so the window keeps the size computed
// in the constructor. The same two style values must go to AdjustWindowRectEx and CreateWindowExW,
// or the client area comes out the wrong size.
constexpr DWORD window_style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
constexpr DWORD window_ex_style = WS_EX_DLGMODALFRAME;
// Control ids are this plus the control's place in the description.
constexpr int first_id = 100;

bool is(const form::Control& control, std::string_view name) {
    return control.name == name;
}

// The control's place in the description; form::control throws for an unknown name.
std::size_t index_of(std::string_view name) {
    // Subtracting the addresses gives an index only because form::control returns a reference into
    // the array behind form::controls(). A reference to a copy would break this.
    return static_cast<std::size_t>(&form::control(name) - form::controls().data());
}

// The inverse of the lookup in command(): the third control in the table has id 102. The argument
// must be an element of the table itself, since its address is what counts.
int id_of(const form::Control& control) {
    return first_id + static_cast<int>(&control - form::controls().data());
}

HINSTANCE instance() {
    return ::GetModuleHandleW(nullptr);
}

void register_window_class() {
    WNDCLASSEXW type{};
    type.cbSize = sizeof type;
    type.lpfnWndProc = &TFormVellaro::window_procedure;
    type.hInstance = instance();
    type.hIcon = ::LoadIconW(instance(), MAKEINTRESOURCEW(1));
    type.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    // A class brush may be given as a system colour index plus one.
    type.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    type.lpszClassName = window_class;
    // An existing class is accepted, so another window can be built in the same process.
    if (!::RegisterClassExW(&type) && ::GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
        throw std::runtime_error("cannot register the window class");
    }
}

HFONT create_font(int points, int dpi, bool bold) {
    LOGFONTW face{};
    // A negative height asks for the character height without internal leading, which is what a
    // point size measures. At 96 dpi, 9 points give 9 * 96 / 72 = 12, stored as -12.
    face.lfHeight = -::MulDiv(points, dpi, 72);
    face.lfWeight = bold ? FW_BOLD : FW_NORMAL;
    face.lfCharSet = DEFAULT_CHARSET;
    const std::wstring name = to_wide(form::font_face);
    // Copying one character less than the field holds leaves the null from the zero-initialised
    // structure in place.
    name.copy(face.lfFaceName, LF_FACESIZE - 1);
    return ::CreateFontIndirectW(&face);
}

// Falls back to 96, the density at which scaled() changes nothing, when the screen cannot be
// queried.
int screen_dpi() {
    HDC screen = ::GetDC(nullptr);
    const int dpi = screen ? ::GetDeviceCaps(screen, LOGPIXELSY) : 96;
    if (screen) ::ReleaseDC(nullptr, screen);
    return dpi > 0 ? dpi : 96;
}

struct Kind {
    const wchar_t* window_class;
    DWORD style;
    DWORD ex_style;
};

// Maps a described kind to a window class and styles. The spin edit is a plain edit box here: its
// arrows are a separate window, and its key handling is added by subclassing.
Kind kind_of(form::Kind kind) {
    constexpr DWORD child = WS_CHILD | WS_VISIBLE;
    switch (kind) {
        case form::Kind::label:
            return {L"STATIC", child | SS_LEFT, 0};
        case form::Kind::edit:
        case form::Kind::spin_edit:
            return {L"EDIT", child | WS_TABSTOP | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE};
        case form::Kind::button:
            return {L"BUTTON", child | WS_TABSTOP | BS_PUSHBUTTON, 0};
        case form::Kind::check_box:
            return {L"BUTTON", child | WS_TABSTOP | BS_AUTOCHECKBOX, 0};
    }
    return {L"STATIC", child, 0};
}

bool is_edit(const form::Control& control) {
    return control.kind == form::Kind::edit || control.kind == form::Kind::spin_edit;
}

// The cursor shown while the object lives: the busy one during a run, the normal one over
// a box in the middle of it.
class CursorScope {
  public:
    // The previous state is saved before the body overwrites it, so scopes can nest: a run sets
    // busy, a message box inside it sets normal, and leaving the box brings busy back. The flag
    // matters as well as the cursor, because WM_SETCURSOR consults it whenever the mouse moves.
    CursorScope(bool& busy, bool now_busy) : busy_(busy), was_busy_(busy) {
        show(busy_ = now_busy);
    }
    ~CursorScope() { show(busy_ = was_busy_); }
    // A copy would restore the cursor and the flag a second time.
    CursorScope(const CursorScope&) = delete;
    CursorScope& operator=(const CursorScope&) = delete;

  private:
    static void show(bool busy) {
        ::SetCursor(::LoadCursorW(nullptr, busy ? IDC_WAIT : IDC_ARROW));
    }

    bool& busy_;
    bool was_busy_;
};

// The name made full from the current folder, as a file dialog gives it; as it stands when
// the system cannot.
std::wstring full_name(const std::wstring& name) {
    // With no buffer, the call returns the size needed including the terminating null. The second
    // call returns the length without it, so a length that reaches size means the result no longer
    // fitted, and the given name is used.
    const DWORD size = ::GetFullPathNameW(name.c_str(), 0, nullptr, nullptr);
    if (size == 0) return name;
    std::wstring full(size, L'\0');
    const DWORD length = ::GetFullPathNameW(name.c_str(), size, full.data(), nullptr);
    if (length == 0 || length >= size) return name;
    full.resize(length);
    return full;
}

}  // namespace

std::string text_of(HWND control) {
    // One extra character makes room for the null that GetWindowTextW writes. The reported length
    // may exceed the real one, so the text is then cut to the count actually copied.
    std::wstring text(static_cast<std::size_t>(::GetWindowTextLengthW(control)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(::GetWindowTextW(control, text.data(), int(text.size()))));
    return to_utf8(text);
}

void set_text(HWND control, std::string_view text) {
    ::SetWindowTextW(control, to_wide(text).c_str());
}

// Order matters here. The density must be known before the fonts and sizes, and the fonts before
// the controls that use them. The controls must exist before an argument can fill the boxes.
TFormVellaro::TFormVellaro(Application& application, Dialogs& dialogs,
                           const std::vector<std::wstring>& arguments)
    : application_(application), dialogs_(dialogs), dpi_(screen_dpi()) {
    register_window_class();
    font_ = create_font(form::font_points, dpi_, false);
    step_font_ = create_font(form::step_number_points, dpi_, true);
    // Starts from the wanted client area and lets Windows add the border and caption, so the
    // controls fit whatever the frame's thickness.
    RECT frame{0, 0, scaled(form::client_width), scaled(form::client_height)};
    ::AdjustWindowRectEx(&frame, window_style, FALSE, window_ex_style);
    const int width = frame.right - frame.left;
    const int height = frame.bottom - frame.top;
    RECT work{};
    ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    // Centres the window in the work area, which excludes the taskbar: with 1920 pixels available
    // and a width of 400, the left edge lies 760 pixels in.
    window_ =
        ::CreateWindowExW(window_ex_style, window_class, to_wide(form::window_caption).c_str(),
                          window_style, work.left + (work.right - work.left - width) / 2,
                          work.top + (work.bottom - work.top - height) / 2, width, height, nullptr,
                          nullptr, instance(), nullptr);
    if (window_ == nullptr) throw std::runtime_error("cannot create the window");
    ::SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    // The object's pointer is already stored in the window, so notifications sent while the
    // controls are being created reach handle().
    create_controls();
    // Files dropped on the boxes and labels come here too: they do not take them.
    ::DragAcceptFiles(window_, TRUE);
    FormCreate();
    open_from_arguments(arguments);
}

TFormVellaro::~TFormVellaro() {
    // After the user closes the window, WM_NCDESTROY has set window_ to null and nothing is
    // destroyed twice. Otherwise the stored pointer is cleared first, so the messages of
    // destruction go to the default procedure and not into this object.
    if (window_ != nullptr) {
        ::SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
        ::DestroyWindow(window_);
    }
    // The fonts go last because the controls keep using them until the window is destroyed.
    if (font_ != nullptr) ::DeleteObject(font_);
    if (step_font_ != nullptr) ::DeleteObject(step_font_);
}

// Layout sizes are written for 96 dpi: at 144 dpi, 100 becomes 150.
int TFormVellaro::scaled(int pixels) const {
    return ::MulDiv(pixels, dpi_, 96);
}

HWND TFormVellaro::control(std::string_view name) const {
    return controls_[index_of(name)];
}

// The way back from a handle to its description. It returns null for a window outside the table,
// such as the arrows, so callers must check the result.
const form::Control* TFormVellaro::described(HWND drawn) const {
    const auto found = std::find(controls_.begin(), controls_.end(), drawn);
    // A null handle is refused explicitly because it would match a slot that has not been filled
    // yet.
    if (drawn == nullptr || found == controls_.end()) return nullptr;
    return &form::controls()[static_cast<std::size_t>(found - controls_.begin())];
}

// The later steps depend on the loop: label sizing, the arrows and the hints all use handles
// stored in controls_.
void TFormVellaro::create_controls() {
    const auto controls = form::controls();
    for (std::size_t i = 0; i < controls.size(); ++i) {
        create_control(controls[i], first_id + static_cast<int>(i));
    }
    size_labels();
    create_period_arrows();
    create_hints();
    ::SendMessageW(control("CheckBoxUltimaBarra"), BM_SETCHECK,
                   form::last_bar_at_start ? BST_CHECKED : BST_UNCHECKED, 0);
}

void TFormVellaro::create_control(const form::Control& control, int id) {
    const Kind kind = kind_of(control.kind);
    HWND created = ::CreateWindowExW(
        kind.ex_style, kind.window_class, to_wide(form::shown_caption(control.caption)).c_str(),
        kind.style, scaled(control.left), scaled(control.top), scaled(control.width),
        scaled(control.height), window_, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
        instance(), nullptr);
    if (created == nullptr) throw std::runtime_error("cannot create " + std::string(control.name));
    ::SendMessageW(created, WM_SETFONT,
                   reinterpret_cast<WPARAM>(control.step_number ? step_font_ : font_), FALSE);
    // The id must be first_id plus the position in the table, as the loop in create_controls()
    // passes it.
    controls_[static_cast<std::size_t>(id - first_id)] = created;
    // The object's pointer travels with the subclass, because the box's own messages do not go
    // through window_procedure().
    if (control.kind == form::Kind::spin_edit) {
        ::SetWindowSubclass(created, &period_edit_procedure, 0, reinterpret_cast<DWORD_PTR>(this));
    }
}

// Labels keep their place and grow to the right when their text needs more room in this
// face than the original one took.
void TFormVellaro::size_labels() {
    const auto controls = form::controls();
    for (std::size_t i = 0; i < controls.size(); ++i) {
        if (controls[i].kind != form::Kind::label) continue;
        HWND label = controls_[i];
        HDC dc = ::GetDC(label);
        // Text is measured in the font selected into the device context, so the label's own font
        // goes in first. The old one is put back before the context is released.
        HGDIOBJ old = ::SelectObject(dc, controls[i].step_number ? step_font_ : font_);
        RECT needed{0, 0, 0, 0};
        const std::wstring caption = to_wide(form::shown_caption(controls[i].caption));
        ::DrawTextW(dc, caption.c_str(), -1, &needed, DT_CALCRECT | DT_SINGLELINE);
        ::SelectObject(dc, old);
        ::ReleaseDC(label, dc);
        // The described width is a minimum: a scaled width of 80 with text needing 95 gives 95,
        // while text needing 60 leaves 80.
        const int width = std::max<int>(scaled(controls[i].width), needed.right);
        ::SetWindowPos(label, nullptr, 0, 0, width, scaled(controls[i].height),
                       SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

// The arrows take the right end of the period box. They never move a position of their
// own: each press is a step of the text's value, so nothing is clamped.
void TFormVellaro::create_period_arrows() {
    const form::Control& box = form::control("SpinEditPeriodo");
    const int width = ::GetSystemMetrics(SM_CXVSCROLL);
    const int right = scaled(box.left + box.width);
    // No buddy style is set, so the control does not write into the edit box by itself. Its
    // position stays at 0 inside a range reaching both ways, which leaves room for a press in
    // either direction. The edit box is then narrowed to end where the arrows begin.
    arrows_ = ::CreateWindowExW(0, UPDOWN_CLASSW, nullptr, WS_CHILD | WS_VISIBLE | UDS_NOTHOUSANDS,
                                right - width, scaled(box.top), width, scaled(box.height), window_,
                                nullptr, instance(), nullptr);
    if (arrows_ == nullptr) throw std::runtime_error("cannot create the period arrows");
    ::SendMessageW(arrows_, UDM_SETRANGE32, static_cast<WPARAM>(-1000), 1000);
    ::SendMessageW(arrows_, UDM_SETPOS32, 0, 0);
    // Placed again once created: the control narrows itself as it is created.
    ::SetWindowPos(arrows_, nullptr, right - width, scaled(box.top), width, scaled(box.height),
                   SWP_NOZORDER | SWP_NOACTIVATE);
    ::SetWindowPos(control("SpinEditPeriodo"), nullptr, 0, 0, right - width - scaled(box.left),
                   scaled(box.height), SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void TFormVellaro::create_hints() {
    hints_ =
        ::CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr,
                          WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX, CW_USEDEFAULT, CW_USEDEFAULT,
                          CW_USEDEFAULT, CW_USEDEFAULT, window_, nullptr, instance(), nullptr);
    if (hints_ == nullptr) throw std::runtime_error("cannot create the hints");
    const auto controls = form::controls();
    for (std::size_t i = 0; i < controls.size(); ++i) {
        if (controls[i].hint.empty()) continue;
        // The tool structure wants a pointer to writable text, hence a local that is not const. It
        // has to live only until the message returns, since the tooltip keeps its own copy.
        std::wstring hint = to_wide(controls[i].hint);
        TTTOOLINFOW tool{};
        tool.cbSize = sizeof tool;
        // The tool is identified by the control's handle, and the tooltip watches that control's
        // mouse messages itself, so the message loop need not relay them.
        tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
        tool.hwnd = window_;
        tool.uId = reinterpret_cast<UINT_PTR>(controls_[i]);
        tool.lpszText = hint.data();
        ::SendMessageW(hints_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
    }
}

void TFormVellaro::open_from_arguments(const std::vector<std::wstring>& arguments) {
    std::vector<std::string> names;
    for (const std::wstring& argument : arguments) names.push_back(to_utf8(argument));
    const auto input = form::input_from_arguments(names);
    if (!input) return;
    // A relative name is resolved now, so the box shows the complete path, just as it does after
    // browsing.
    const std::wstring full = full_name(to_wide(*input));
    // Going through the barrier means that a failure in open_input() shows the error box and does
    // not abort the constructor.
    application_.run_handler(window_, [this, &full] { open_input(full); });
}

// The first file of a drop fills step 1; the others are left.
void TFormVellaro::drop_files(HDROP drop) {
    std::wstring first;
    // The index 0xFFFFFFFF asks for the number of files. For a real index without a buffer the
    // call returns the length without the null, so one is added before reading and dropped again
    // afterwards.
    if (::DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0) > 0) {
        first.resize(::DragQueryFileW(drop, 0, nullptr, 0) + 1);
        first.resize(::DragQueryFileW(drop, 0, first.data(), UINT(first.size())));
    }
    ::DragFinish(drop);
    // The name has already been copied out, so the drop handle can be released before the handler
    // runs.
    if (!first.empty()) application_.run_handler(window_, [this, &first] { open_input(first); });
}

void TFormVellaro::show() {
    ::ShowWindow(window_, SW_SHOWNORMAL);
    ::UpdateWindow(window_);
    ::SetForegroundWindow(window_);
    ::SetFocus(control("EditIn"));
}

void TFormVellaro::process(MSG& message) {
    // Handled keys stop before TranslateMessage, so they produce no character message: Tab moves
    // the focus and types nothing.
    if (handle_key(message)) return;
    ::TranslateMessage(&message);
    ::DispatchMessageW(&message);
}

// Tab and Shift+Tab follow the tab order; Alt and a letter run its accelerator; Enter
// clicks only a focused button (in the period box it reaches the typing filter, which
// refuses it); Esc does nothing.
bool TFormVellaro::handle_key(const MSG& message) {
    if (message.hwnd != window_ && !::IsChild(window_, message.hwnd)) return false;
    // TranslateMessage makes this message from an earlier Alt key press, so an accelerator arrives
    // here on a later pass of the loop.
    if (message.message == WM_SYSCHAR) {
        const auto letter = static_cast<wchar_t>(message.wParam);
        // The range test comes first because isalnum accepts only values that fit an unsigned
        // char. Returning false leaves combinations such as Alt+Space to the system, which opens
        // the window menu.
        if (letter > 0x7f || !std::isalnum(static_cast<unsigned char>(letter))) return false;
        return run_accelerator(static_cast<char>(std::tolower(static_cast<unsigned char>(letter))));
    }
    if (message.message != WM_KEYDOWN) return false;
    switch (message.wParam) {
        case VK_TAB:
            if (::GetKeyState(VK_CONTROL) < 0 || ::GetKeyState(VK_MENU) < 0) return false;
            // GetKeyState is negative while a key is held, so a result of zero or more means no
            // Shift, and the focus moves forward.
            move_focus(::GetKeyState(VK_SHIFT) >= 0);
            return true;
        case VK_ESCAPE:
            return true;
        case VK_RETURN: {
            const form::Control* focused = described(::GetFocus());
            if (focused == nullptr) return true;
            if (focused->kind == form::Kind::button) command(id_of(*focused), BN_CLICKED);
            // False for the period box lets Enter be translated and reach its typing filter. For
            // the other controls the key ends here.
            return focused->kind != form::Kind::spin_edit;
        }
    }
    return false;
}

void TFormVellaro::move_focus(bool forward) {
    const auto order = form::tab_order();
    const auto count = static_cast<std::ptrdiff_t>(order.size());
    HWND focus = ::GetFocus();
    const auto at = std::find_if(order.begin(), order.end(),
                                 [&](std::string_view name) { return control(name) == focus; });
    // Used when the focus is on nothing in the tab order: forward starts at the first entry,
    // backward at the last.
    std::ptrdiff_t next = forward ? 0 : count - 1;
    // Backward adds count - 1 instead of subtracting 1, so the remainder cannot be negative: among
    // 7 entries, going back from 0 gives (0 + 6) % 7 = 6.
    if (at != order.end()) next = ((at - order.begin()) + (forward ? 1 : count - 1)) % count;
    focus_by_keyboard(control(order[static_cast<std::size_t>(next)]));
}

// A box reached by keyboard has its whole text selected.
void TFormVellaro::focus_by_keyboard(HWND target) {
    ::SetFocus(target);
    const form::Control* reached = described(target);
    // The range from 0 to -1 selects the whole text, so typing replaces it.
    if (reached != nullptr && is_edit(*reached)) ::SendMessageW(target, EM_SETSEL, 0, -1);
}

// Only a caption's first marked letter binds: a label's focuses the box beside it, the
// check box's focuses and toggles it, a button's clicks it and leaves the focus where it is.
bool TFormVellaro::run_accelerator(char letter) {
    for (const form::Control& c : form::controls()) {
        if (form::accelerator_of(c.caption) != letter) continue;
        HWND drawn = control(c.name);
        switch (c.kind) {
            case form::Kind::label:
                focus_by_keyboard(control(c.buddy));
                break;
            case form::Kind::check_box: {
                ::SetFocus(drawn);
                // BM_SETCHECK sends no click notification. None is needed, as the state is read
                // from the control through last_bar_checked().
                const bool checked = ::SendMessageW(drawn, BM_GETCHECK, 0, 0) == BST_CHECKED;
                ::SendMessageW(drawn, BM_SETCHECK, checked ? BST_UNCHECKED : BST_CHECKED, 0);
                break;
            }
            case form::Kind::button:
                command(id_of(c), BN_CLICKED);
                break;
            default:
                break;
        }
        return true;
    }
    ::MessageBeep(MB_OK);
    // An unbound letter counts as handled too, so after the beep it is not passed on to the
    // system.
    return true;
}

LRESULT CALLBACK TFormVellaro::window_procedure(HWND window, UINT message, WPARAM w, LPARAM l) {
    // The pointer is null until the constructor stores it and again once the destructor clears it.
    // Messages in those periods get the default treatment.
    auto* form = reinterpret_cast<TFormVellaro*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
    if (form == nullptr) return ::DefWindowProcW(window, message, w, l);
    return form->handle(window, message, w, l);
}

LRESULT TFormVellaro::handle(HWND window, UINT message, WPARAM w, LPARAM l) {
    switch (message) {
        case WM_COMMAND:
            command(LOWORD(w), HIWORD(w));
            return 0;
        case WM_NOTIFY: {
            const auto* header = reinterpret_cast<const NMHDR*>(l);
            // Other windows, the tooltip among them, can send WM_NOTIFY as well, so both the
            // sender and the code are checked before l is read as an up-down notification.
            if (header->hwndFrom != arrows_ || header->code != UDN_DELTAPOS) break;
            // The change can be larger than one while an arrow is held down, because the control
            // speeds up.
            const int steps = reinterpret_cast<const NMUPDOWN*>(l)->iDelta;
            application_.run_handler(window_, [this, steps] { step_period(steps); });
            return TRUE;  // the arrows keep their own position
        }
        case WM_DROPFILES:
            drop_files(reinterpret_cast<HDROP>(w));
            return 0;
        case WM_CTLCOLORSTATIC:
            return colour_of(reinterpret_cast<HDC>(w), reinterpret_cast<HWND>(l));
        case WM_SETCURSOR: {
            // A child offers this message to its parent first, and w names the window under the
            // mouse. Returning TRUE keeps the child from setting its own cursor; otherwise the
            // default handling goes on.
            const form::Control* over = described(reinterpret_cast<HWND>(w));
            const bool button = over != nullptr && over->kind == form::Kind::button;
            if (!busy_ && !button) break;
            ::SetCursor(::LoadCursorW(nullptr, busy_ ? IDC_WAIT : IDC_HAND));
            return TRUE;
        }
        case WM_ACTIVATE:
            if (LOWORD(w) == WA_INACTIVE) {
                // The focused control is remembered when the window loses activation and gets the
                // focus back on return. Until one has been recorded, the input box gets it.
                // Returning 0 skips the default handling, which would focus the window itself.
                HWND focus = ::GetFocus();
                if (::IsChild(window_, focus)) focus_before_deactivation_ = focus;
            } else {
                ::SetFocus(focus_before_deactivation_ ? focus_before_deactivation_
                                                      : control("EditIn"));
            }
            return 0;
        // Posting the quit message ends the loop in Application::run(), which returns this 0 as
        // the exit status.
        case WM_DESTROY:
            ::PostQuitMessage(0);
            return 0;
        case WM_NCDESTROY:
            // This is the last message the window gets. Clearing the handle tells the destructor
            // that it is gone, and the default procedure still runs, with the handle from the
            // parameter.
            window_ = nullptr;
            break;
    }
    return ::DefWindowProcW(window, message, w, l);
}

LRESULT TFormVellaro::colour_of(HDC dc, HWND target) {
    ::SetBkColor(dc, ::GetSysColor(COLOR_BTNFACE));
    const form::Control* drawn = described(target);
    if (drawn != nullptr && drawn->step_number) {
        const auto& navy = form::step_number_colour;
        ::SetTextColor(dc, RGB(navy[0], navy[1], navy[2]));
    }
    // System colour brushes belong to Windows and must not be deleted. Brush and text background
    // share one colour, so no box shows around the letters.
    return reinterpret_cast<LRESULT>(::GetSysColorBrush(COLOR_BTNFACE));
}

void TFormVellaro::command(int id, int notification) {
    // Windows outside the table send commands too, for example with id 0, and would otherwise
    // index past the table.
    if (id < first_id || id >= first_id + static_cast<int>(form::control_count)) return;
    const form::Control& c = form::controls()[static_cast<std::size_t>(id - first_id)];
    // Stays null for a notification nobody handles, such as a focus change in an edit box. The
    // code and the name are tested together, since different control classes number their
    // notifications independently.
    void (TFormVellaro::*handler)() = nullptr;
    if (notification == BN_CLICKED && is(c, "BtnSfogliaIn"))
        handler = &TFormVellaro::BtnSfogliaInClick;
    if (notification == BN_CLICKED && is(c, "BtnSfogliaOut"))
        handler = &TFormVellaro::BtnSfogliaOutClick;
    if (notification == BN_CLICKED && is(c, "BtnConverti"))
        handler = &TFormVellaro::BtnConvertiClick;
    if (notification == EN_CHANGE && is(c, "SpinEditPeriodo"))
        handler = &TFormVellaro::SpinEditPeriodoChange;
    if (handler != nullptr)
        application_.run_handler(window_, [this, handler] { (this->*handler)(); });
}

// The period box's own keys: typing is filtered, and Up and Down step the value.
LRESULT CALLBACK TFormVellaro::period_edit_procedure(HWND edit, UINT message, WPARAM w, LPARAM l,
                                                     UINT_PTR, DWORD_PTR data) {
    auto* form = reinterpret_cast<TFormVellaro*>(data);
    // Pasting reaches the box as a different message, so its text is not filtered here. Ctrl
    // combinations do arrive as control characters and are put to the same rule.
    if (message == WM_CHAR &&
        !form::period_accepts_typed(static_cast<char32_t>(w), decimal_separator())) {
        ::MessageBeep(MB_OK);
        return 0;
    }
    // Both keys are consumed, because the edit box would otherwise move its caret as well.
    if (message == WM_KEYDOWN && (w == VK_UP || w == VK_DOWN)) {
        const int steps = w == VK_UP ? 1 : -1;
        form->application_.run_handler(form->window_, [form, steps] { form->step_period(steps); });
        return 0;
    }
    return ::DefSubclassProc(edit, message, w, l);
}

void TFormVellaro::step_period(int steps) {
    HWND edit = control("SpinEditPeriodo");
    // Writing the text makes the box send EN_CHANGE, so a stepped value also passes through
    // SpinEditPeriodoChange().
    set_text(edit, std::to_string(form::stepped_period(form::period_value(text_of(edit)), steps)));
}

void TFormVellaro::FormCreate() {
    const std::wstring folder = executable_folder();
    // Only the starting folder is set. An empty one is passed to the system as null by
    // choose_file().
    OpenDialog1.initial_dir = folder;
    SaveDialog1.initial_dir = folder;
}

void TFormVellaro::BtnSfogliaInClick() {
    // Cancelling changes neither box.
    if (dialogs_.choose_file(window_, OpenDialog1)) open_input(OpenDialog1.file_name);
}

// The open dialog offers the file next time, as after choosing it there.
void TFormVellaro::open_input(const std::wstring& name) {
    // When called after browsing, name is this very string, and the assignment changes nothing.
    OpenDialog1.file_name = name;
    ::SetWindowTextW(control("EditIn"), name.c_str());
    // The rule sees the current output name along with the new input. When it returns nothing, the
    // output box is left alone.
    const auto output = form::output_for_chosen_input(to_utf8(name), text_of(control("EditOut")));
    if (output) set_text(control("EditOut"), *output);
}

void TFormVellaro::BtnSfogliaOutClick() {
    // The dialog offers the last name chosen by browsing, not what has since been typed in the
    // box.
    if (dialogs_.choose_file(window_, SaveDialog1)) {
        ::SetWindowTextW(control("EditOut"), SaveDialog1.file_name.c_str());
    }
}

void TFormVellaro::SpinEditPeriodoChange() {
    HWND edit = control("SpinEditPeriodo");
    const int value = form::period_value(text_of(edit));
    // Writing the corrected number triggers this handler again, and the chain ends when the
    // correction returns its argument unchanged. Comparing first also leaves the text and the
    // caret untouched while the value needs no correction.
    if (form::corrected_period(value) != value) {
        set_text(edit, std::to_string(form::corrected_period(value)));
    }
}

void TFormVellaro::BtnConvertiClick() {
    // The scope restores the cursor and the flag even when the conversion throws, before the
    // barrier in run_handler() shows the error box.
    CursorScope busy(busy_, true);
    form::convert(*this, Formato);
}

std::string TFormVellaro::input_name() {
    return text_of(control("EditIn"));
}

std::string TFormVellaro::output_name() {
    return text_of(control("EditOut"));
}

// The text is handed over unparsed, in UTF-8 like the file names.
std::string TFormVellaro::period_text() {
    return text_of(control("SpinEditPeriodo"));
}

bool TFormVellaro::last_bar_checked() {
    return ::SendMessageW(control("CheckBoxUltimaBarra"), BM_GETCHECK, 0, 0) == BST_CHECKED;
}

bool TFormVellaro::ask_yes_no(std::string_view text, std::string_view caption) {
    // The scope ends after the answer has been obtained, so the busy cursor returns only once the
    // box is closed.
    CursorScope normal(busy_, false);
    return dialogs_.ask_yes_no(window_, to_wide(text), to_wide(caption));
}

void TFormVellaro::inform(std::string_view text, std::string_view caption) {
    CursorScope normal(busy_, false);
    dialogs_.inform(window_, to_wide(text), to_wide(caption));
}

}  // namespace vellaro::ui
