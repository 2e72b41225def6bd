/*
 * Decides what the window does with names, typed periods and captions, in plain functions over
 * text and numbers that keep no state. A period passes through several of them:
 * period_accepts_typed filters the keys, period_value reads the text and corrected_period lifts
 * the result to at least 1. Text that is no number therefore reads as 0, which the correction
 * would turn into 1. Two more share the marking rules for '&' in captions.
 */
#include "form_rules.h"

#include <limits>

#include "form_layout.h"
#include "vellaro/file_names.h"

namespace vellaro::form {

std::optional<std::string> output_for_chosen_input(std::string_view input,
                                                   std::string_view current_output) {
    if (!current_output.empty()) return std::nullopt;
    return replace_extension(input, output_extension);
}

std::optional<std::string> input_from_arguments(std::span<const std::string> arguments) {
    bool options_end = false;
    for (const std::string& argument : arguments) {
        if (argument.empty()) continue;
        if (options_end || argument.front() != '-') return argument;
        // Reached only by an option, so after "--" the next argument that is not empty is
        // returned: "-x", "--", "-a.txt" gives "-a.txt".
        options_end = argument == "--";
    }
    return std::nullopt;
}

int period_value(std::string_view text) {
    const bool negative = !text.empty() && text.front() == '-';
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) text.remove_prefix(1);
    if (text.empty()) return 0;
    // The negative side reaches one further, to 2147483648, which a 32-bit int cannot hold; hence
    // long long. Testing after each digit also keeps the product far from overflowing, however
    // long the text is.
    const long long limit = negative ? -static_cast<long long>(std::numeric_limits<int>::min())
                                     : std::numeric_limits<int>::max();
    long long magnitude = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return 0;
        magnitude = magnitude * 10 + (c - '0');
        if (magnitude > limit) return 0;
    }
    return static_cast<int>(negative ? -magnitude : magnitude);
}

int corrected_period(int value) {
    return value < 1 ? 1 : value;
}

int stepped_period(int value, int steps) {
    // Added as unsigned, since signed overflow is undefined: 2147483647 and 1 step give
    // -2147483648.
    return static_cast<int>(static_cast<unsigned>(value) + static_cast<unsigned>(steps));
}

bool period_accepts_typed(char32_t character, char decimal_separator) {
    if (character == U'\r') return false;
    if (character < 0x20 || character == 0x7f) return true;
    // Where char is signed, the cast keeps a separator above 0x7f from turning negative and
    // matching nothing.
    return (character >= U'0' && character <= U'9') || character == U'+' || character == U'-' ||
           character == static_cast<unsigned char>(decimal_separator);
}

char accelerator_of(std::string_view caption) {
    // Steps over a doubled '&' as a pair: "A && &B" gives 'b'. A lone '&' at the end marks
    // nothing.
    for (std::size_t at = caption.find('&');
         at != std::string_view::npos && at + 1 < caption.size(); at = caption.find('&', at + 2)) {
        const char letter = caption[at + 1];
        if (letter == '&') continue;
        return (letter >= 'A' && letter <= 'Z') ? static_cast<char>(letter - 'A' + 'a') : letter;
    }
    return 0;
}

std::string shown_caption(std::string_view caption) {
    std::string shown;
    shown.reserve(caption.size());
    bool marked = false;
    for (std::size_t at = 0; at < caption.size(); ++at) {
        if (caption[at] != '&') {
            shown += caption[at];
        } else if (at + 1 < caption.size() && caption[at + 1] == '&') {
            shown += "&&";
            ++at;
        } else if (!marked && at + 1 < caption.size()) {
            shown += '&';
            marked = true;
        }
    }
    return shown;
}

std::string application_title(std::string_view executable_path) {
    const std::size_t folder_end = executable_path.find_last_of("/\\");
    std::string_view name = folder_end == std::string_view::npos
                                ? executable_path
                                : executable_path.substr(folder_end + 1);
    // With no dot, find gives npos and the whole name stays.
    name = name.substr(0, name.find('.'));
    std::string title(name);
    for (std::size_t i = 1; i < title.size(); ++i) {
        if (title[i] >= 'A' && title[i] <= 'Z') title[i] = static_cast<char>(title[i] - 'A' + 'a');
    }
    return title;
}

}  // namespace vellaro::form
