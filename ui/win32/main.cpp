#include "application.h"
#include "dialogs.h"
#include "form_vellaro.h"

#include <exception>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    INITCOMMONCONTROLSEX classes{sizeof classes,
                                 ICC_STANDARD_CLASSES | ICC_UPDOWN_CLASS | ICC_BAR_CLASSES};
    ::InitCommonControlsEx(&classes);
    vellaro::ui::SystemDialogs dialogs;
    try {
        vellaro::ui::Application application(dialogs);
        vellaro::ui::TFormVellaro FormVellaro(application, dialogs);
        FormVellaro.show();
        return application.run(FormVellaro);
    } catch (const std::exception& failure) {
        ::MessageBoxA(nullptr, failure.what(), "Vellaro", MB_OK | MB_ICONSTOP);
        return 1;
    }
}
