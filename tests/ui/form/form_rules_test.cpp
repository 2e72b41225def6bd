// The rules of the window's handlers and boxes, without any window.
#include "ui/form/form_rules.h"

#include <gtest/gtest.h>

#include <climits>
#include <optional>
#include <string>
#include <vector>

namespace vellaro::form {
namespace {

// Runs the form's rules as plain functions on tables of input and expected result. They cover the
// path suggested for the output, the input taken from the command line, the period's parsing,
// correction, stepping and typing filter, the captions' marks, and the application title. No case
// depends on another, so a row can be added or moved freely.
TEST(FormRules, BrowsingForTheInputFillsOnlyAnEmptyOutput) {
    struct Case {
        const char* input;
        const char* output;
        std::optional<std::string> given;
    };
    // An empty optional means that the output box is left alone, and even a single space counts as
    // a name already given. Only the last extension of the file name is replaced: "titolo.a.b"
    // gives "titolo.a.tx2", while the dot in the folder "d.2004" is not taken for one.
    const Case cases[] = {
        {"C:\\dati\\titolo.txt", "", "C:\\dati\\titolo.tx2"},
        {"C:\\d.2004\\titolo", "", "C:\\d.2004\\titolo.tx2"},
        {"/home/dati.2004/titolo", "", "/home/dati.2004/titolo.tx2"},
        {"C:titolo.a.b", "", "C:titolo.a.tx2"},
        {"C:\\dati\\titolo.txt", "D:\\altro.tx2", std::nullopt},
        {"C:\\dati\\titolo.txt", " ", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(output_for_chosen_input(c.input, c.output), c.given) << c.input;
    }
}

TEST(FormRules, TheCommandLinesFirstNameIsTheInput) {
    using Arguments = std::vector<std::string>;
    // Empty arguments and those that begin with '-' are passed over until "--", after which the
    // next argument is a name whatever it looks like. So {"--", "--"} gives "--", but a lone "--"
    // gives nothing.
    const std::pair<Arguments, std::optional<std::string>> cases[] = {
        {{}, std::nullopt},
        {{"/home/dati/titolo.txt"}, "/home/dati/titolo.txt"},
        {{"titolo.txt", "altro.txt"}, "titolo.txt"},
        {{"--help"}, std::nullopt},
        {{"-", "-x", "dati.txt"}, "dati.txt"},
        {{"", "dati.txt"}, "dati.txt"},
        {{"--", "-strano.txt"}, "-strano.txt"},
        {{"--", "--"}, "--"},
        {{"--"}, std::nullopt},
    };
    for (const auto& [arguments, input] : cases) {
        EXPECT_EQ(input_from_arguments(arguments), input)
            << (arguments.empty() ? "" : arguments.back());
    }
}

TEST(FormRules, PeriodValueIsTheIntegerInTheText) {
    // The whole text has to be one integer within int, otherwise the value is 0. Spaces are not
    // trimmed, and 2147483648, one above INT_MAX, gives 0 rather than the nearest limit.
    const std::pair<const char*, int> cases[] = {
        {"1439", 1439},
        {"-12", -12},
        {"+7", 7},
        {"-2147483648", INT_MIN},
        {"2147483647", INT_MAX},
        {"2147483648", 0},
        {"", 0},
        {"-", 0},
        {" 5", 0},
        {"5 ", 0},
        {"5,0", 0},
        {"+-5", 0},
        {"007", 7},
    };
    for (const auto& [text, value] : cases) EXPECT_EQ(period_value(text), value) << text;
}

TEST(FormRules, PeriodBelowOneBecomesOneAndStepsHaveNoLimit) {
    EXPECT_EQ(corrected_period(0), 1);
    EXPECT_EQ(corrected_period(-40), 1);
    EXPECT_EQ(corrected_period(INT_MIN), 1);
    EXPECT_EQ(corrected_period(1), 1);
    EXPECT_EQ(corrected_period(2000), 2000);

    // A step applies no correction: 1 goes down to 0 and then to -1, and only corrected_period
    // brings such values back to 1.
    EXPECT_EQ(stepped_period(5, 1), 6);
    EXPECT_EQ(stepped_period(1, -1), 0);
    EXPECT_EQ(stepped_period(0, -1), -1);
    // Stepping wraps at both ends of int. Signed overflow is undefined in C++, so the rule can't
    // be a plain int addition.
    EXPECT_EQ(stepped_period(INT_MAX, 1), INT_MIN);
    EXPECT_EQ(stepped_period(INT_MIN, -1), INT_MAX);
}

TEST(FormRules, TypingIntoThePeriodBox) {
    struct Case {
        char32_t typed;
        char separator;
        bool accepted;
    };
    // Digits, signs and the current separator pass, and so do control characters such as
    // backspace, but not the carriage return. '/' and ':' are the neighbours of '0' and '9' in
    // ASCII and catch a range that is one too wide.
    const Case cases[] = {
        {U'0', ',', true},  {U'9', '.', true},   {U'+', ',', true},  {U'-', ',', true},
        {U',', ',', true},  {U'.', ',', false},  {U'.', '.', true},  {U',', '.', false},
        {U' ', ',', false}, {U'\r', ',', false}, {U'\b', ',', true}, {0x16, ',', true},
        {U'a', ',', false}, {U'e', ',', false},  {0xE8, ',', false}, {0x7f, ',', true},
        {U'/', ',', false}, {U':', ',', false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(period_accepts_typed(c.typed, c.separator), c.accepted)
            << "character " << static_cast<unsigned>(c.typed) << " separator " << c.separator;
    }
}

TEST(FormRules, OnlyTheFirstMarkedLetterIsTheAccelerator) {
    // A doubled '&' is a literal one and marks nothing. In "a&&&b" the first two form such a pair
    // and the third marks b; a final '&' has no letter to mark. The letter comes back in lower
    // case.
    const std::pair<const char*, char> cases[] = {
        {"&File &Originale:", 'f'},
        {"File da &Generare:", 'g'},
        {"&Vai !", 'v'},
        {"...", 0},
        {"a&&b", 0},
        {"a&&&b", 'b'},
        {"fine&", 0},
        {"", 0},
    };
    for (const auto& [caption, letter] : cases) {
        EXPECT_EQ(accelerator_of(caption), letter) << caption;
    }
}

// The toolkit gets one mark, that of the accelerator, and every doubled '&' as it stands.
TEST(FormRules, ShownCaptionKeepsOnlyTheAcceleratorsMark) {
    // In "a&&&b&c" the pair stays, the third '&' marks b and stays, and the one before c is
    // dropped. A final '&' that marks nothing goes too.
    const std::pair<const char*, const char*> cases[] = {
        {"&File &Originale:", "&File Originale:"},
        {"File da &Generare:", "File da &Generare:"},
        {"&a &b &c", "&a b c"},
        {"...", "..."},
        {"a&&b &c &d", "a&&b &c d"},
        {"&&a", "&&a"},
        {"a&&&b&c", "a&&&bc"},
        {"fine&", "fine"},
        {"&", ""},
        {"", ""},
    };
    for (const auto& [caption, shown] : cases) {
        EXPECT_EQ(shown_caption(caption), shown) << caption;
    }
}

TEST(FormRules, ApplicationTitleFromTheExecutablesName) {
    // The title is the last part of the path, after a slash, backslash or colon-led folder, up to
    // its first dot: "Conv.2004.exe" gives "Conv". A name all in capitals keeps only its first
    // one, while "vellaro" stays in lower case.
    const std::pair<const char*, const char*> cases[] = {
        {"C:\\Programmi\\Vellaro.exe", "Vellaro"},
        {"C:\\Programmi\\VELLARO.EXE", "Vellaro"},
        {"C:/Programmi/VELLARO.EXE", "Vellaro"},
        {"/opt/vellaro", "vellaro"},
        {"/usr/bin/Vellaro", "Vellaro"},
        {"/opt/Conv.2004.exe", "Conv"},
        {"C:\\v.1\\Vai", "Vai"},
        {"Vellaro.exe", "Vellaro"},
        {"C:\\dati\\.exe", ""},
    };
    for (const auto& [path, title] : cases) EXPECT_EQ(application_title(path), title) << path;
}

}  // namespace
}  // namespace vellaro::form
