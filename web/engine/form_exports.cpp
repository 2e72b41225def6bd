// The window's description and the rules of its handlers, for the page: the page draws the
// form from this and asks these rules, so that no rule is written a second time in script.
#include <emscripten/emscripten.h>

#include <string>
#include <utility>

#include "json_text.h"
#include "ui/form/form_layout.h"
#include "ui/form/form_rules.h"
#include "vellaro/decimal_separator.h"
#include "vellaro/failure.h"

namespace {

using namespace vellaro;

// What the last call that returns text gave; the page copies it out before the next call.
std::string returned;

const char* give(std::string text) {
    returned = std::move(text);
    return returned.c_str();
}

const char* kind_name(form::Kind kind) {
    switch (kind) {
        case form::Kind::label:
            return "label";
        case form::Kind::edit:
            return "edit";
        case form::Kind::button:
            return "button";
        case form::Kind::check_box:
            return "check_box";
        case form::Kind::spin_edit:
            return "spin_edit";
    }
    return "";
}

void append_field(std::string& out, std::string_view name, std::string_view text) {
    web::append_json_string(out, name);
    out += ':';
    web::append_json_string(out, text);
    out += ',';
}

void append_control(std::string& out, const form::Control& c) {
    out += '{';
    append_field(out, "name", c.name);
    append_field(out, "kind", kind_name(c.kind));
    append_field(out, "caption", c.caption);
    append_field(out, "hint", c.hint);
    append_field(out, "buddy", c.buddy);
    for (auto [key, value] :
         {std::pair{"left", c.left}, std::pair{"top", c.top}, std::pair{"width", c.width},
          std::pair{"height", c.height}, std::pair{"tab_order", c.tab_order}}) {
        out += '"';
        out += key;
        out += "\":" + std::to_string(value) + ',';
    }
    out += "\"step_number\":";
    out += c.step_number ? "true" : "false";
    out += '}';
}

}  // namespace

extern "C" {

// {"caption", "output_extension", "error_caption", "last_bar_at_start", "controls": [...],
// "tab_order": [...]}
EMSCRIPTEN_KEEPALIVE const char* vellaro_form() {
    std::string out = "{";
    append_field(out, "caption", form::window_caption);
    append_field(out, "output_extension", form::output_extension);
    // The error box's caption: the program's title, as the window makes it.
    append_field(out, "error_caption", form::application_title("Vellaro"));
    out += "\"last_bar_at_start\":";
    out += form::last_bar_at_start ? "true" : "false";
    out += ",\"controls\":[";
    for (const form::Control& c : form::controls()) {
        if (out.back() == '}') out += ',';
        append_control(out, c);
    }
    out += "],\"tab_order\":[";
    for (std::string_view name : form::tab_order()) {
        if (out.back() == '"') out += ',';
        web::append_json_string(out, name);
    }
    out += "]}";
    return give(std::move(out));
}

// Null when the output box keeps what it holds.
EMSCRIPTEN_KEEPALIVE const char* vellaro_output_for_chosen_input(const char* input,
                                                                 const char* current_output) {
    auto output = form::output_for_chosen_input(input, current_output);
    return output ? give(std::move(*output)) : nullptr;
}

EMSCRIPTEN_KEEPALIVE int vellaro_period_value(const char* text) {
    return form::period_value(text);
}

EMSCRIPTEN_KEEPALIVE int vellaro_corrected_period(int value) {
    return form::corrected_period(value);
}

EMSCRIPTEN_KEEPALIVE int vellaro_stepped_period(int value, int steps) {
    return form::stepped_period(value, steps);
}

EMSCRIPTEN_KEEPALIVE int vellaro_period_accepts_typed(unsigned character) {
    return form::period_accepts_typed(static_cast<char32_t>(character), decimal_separator());
}

EMSCRIPTEN_KEEPALIVE int vellaro_accelerator_of(const char* caption) {
    return form::accelerator_of(caption);
}

EMSCRIPTEN_KEEPALIVE const char* vellaro_shown_caption(const char* caption) {
    return give(form::shown_caption(caption));
}

EMSCRIPTEN_KEEPALIVE const char* vellaro_with_full_stop(const char* message) {
    return give(with_full_stop(message));
}

}  // extern "C"
