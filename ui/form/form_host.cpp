#include "form_host.h"

#include "form_rules.h"

namespace vellaro::form {

int FormHost::period_minutes() {
    return period_value(view_.period_text());
}

}  // namespace vellaro::form
