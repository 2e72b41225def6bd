#include "application.h"
#include "dialogs.h"
#include "form_vellaro.h"

int main(int argc, char* argv[]) {
    vellaro::ui::QtDialogs dialogs;
    vellaro::ui::Application application(argc, argv, dialogs);
    vellaro::ui::TFormVellaro FormVellaro(dialogs);
    FormVellaro.show();
    return application.exec();
}
