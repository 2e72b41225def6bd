#include "vellaro/shown_text.h"

#include <gtest/gtest.h>

#include <string>

#include "conversion/numbers.h"
#include "vellaro/failure.h"

namespace vellaro {
namespace {

std::string refusal_of(const std::string& text) {
    try {
        parse_decimal(text, ',');
    } catch (const Failure& failure) {
        return failure.message();
    }
    ADD_FAILURE() << "accepted";
    return "";
}

struct ShownCase {
    const char* name;
    std::string text;
    std::string shown;  // between the quotes of the message
};

// A refused text is shown on one line, with no byte a terminal acts on, and cut after 60
// characters without breaking an escape or a UTF-8 character; the message around it stays.
TEST(FailureMessage, ShowsTheRefusedTextEscapedAndCut) {
    const std::string a58(58, 'a'), a59(59, 'a'), a60(60, 'a');
    const ShownCase cases[] = {
        {"plain", "12.5", "12.5"},
        {"line ends", "1\n2\r3", "1\\n2\\r3"},
        {"tabs", "\t5\t", "\\t5\\t"},
        {"a title and a clear screen", "\x1B]0;owned\x07\x1B[2J", "\\x1B]0;owned\\x07\\x1B[2J"},
        {"NUL", std::string("5\0x", 3), "5\\x00x"},
        {"DEL", "5\x7F", "5\\x7F"},
        {"C1 CSI in UTF-8",
         "\xC2\x9B"
         "2J",
         "\\xC2\\x9B2J"},
        {"bytes that are not UTF-8", "Societ\xE0 \xC3", "Societ\\xE0 \\xC3"},
        {"an overlong slash", "\xC0\xAF", "\\xC0\\xAF"},
        {"UTF-8 stands as it is", "prezzo \xE2\x82\xAC \xC3\xA8", "prezzo \xE2\x82\xAC \xC3\xA8"},
        {"60 characters stand whole", a60, a60},
        {"61 are cut", a60 + "b", a60 + "\xE2\x80\xA6"},
        {"200 are cut", std::string(199, '7') + "x", std::string(60, '7') + "\xE2\x80\xA6"},
        {"a character of 2 bytes at the cut", a59 + "\xC3\xA8" + "b", a59 + "\xC3\xA8\xE2\x80\xA6"},
        {"a character of 3 bytes across byte 60", a59 + "\xE2\x82\xAC\xE2\x82\xAC",
         a59 + "\xE2\x82\xAC\xE2\x80\xA6"},
        {"an escape is not cut in half", a58 + "\x1B", a58 + "\xE2\x80\xA6"},
        {"an escape that fits", a58 + "\n", a58 + "\\n"},
        {"a megabyte of LF", std::string(1 << 20, '\n'),
         [] {
             std::string shown;
             for (int i = 0; i < 30; ++i) shown += "\\n";
             return shown + "\xE2\x80\xA6";
         }()},
    };
    for (const ShownCase& c : cases) {
        EXPECT_EQ(refusal_of(c.text), "'" + c.shown + "' is not a valid floating point value")
            << c.name;
    }
}

// Names are shown by the same rule, whole whatever their length.
TEST(ShownText, EscapesAsAFieldButNeverCuts) {
    const std::string long_name(300, 'n');
    EXPECT_EQ(shown_text(long_name), long_name);
    EXPECT_EQ(shown_text("a\nb\x1B\xC2\x9B\xE0\xC3\xA8"), "a\\nb\\x1B\\xC2\\x9B\\xE0\xC3\xA8");
}

}  // namespace
}  // namespace vellaro
