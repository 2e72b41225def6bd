// The names a replacement is written under: made from the output's, unguessable, within the
// file system's 255 bytes, and recognised again only in the forms this program makes.

#include <gtest/gtest.h>

#include <string>

#include "conversion/unfinished_names.h"

namespace vellaro {
namespace {

// Whether the bytes are whole UTF-8 characters (enough for the two-byte ones used here).
bool whole_characters(const std::string& text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte < 0x80) continue;
        if ((byte & 0xE0) != 0xC0 || i + 1 >= text.size()) return false;
        if ((static_cast<unsigned char>(text[++i]) & 0xC0) != 0x80) return false;
    }
    return true;
}

TEST(UnfinishedNames, AreTheOutputsNameARandomPartAndTheSuffix) {
    EXPECT_EQ(unfinished_entry("out.tx2", "Ab3dEf9H"), "out.tx2.Ab3dEf9H.vellaro-incompleto");
    const std::string first = unfinished_random_part();
    EXPECT_EQ(first.size(), 8u);
    EXPECT_NE(unfinished_random_part(), first);  // a chance of one in 62^8 to fail
}

// 227 bytes of the output's name are kept: 255 less the dot, the random part and the suffix.
TEST(UnfinishedNames, FitIn255BytesCutAtAWholeCharacter) {
    std::string accented;
    while (accented.size() < 300) accented += "\xC3\xA8";
    const struct {
        std::string target;
        std::size_t kept;
    } cases[] = {
        {std::string(227, 'o'), 227},
        {std::string(228, 'o'), 227},
        {std::string(255, 'o'), 227},
        {"o" + accented, 227},  // 'o' and 113 whole characters
        {accented, 226},        // 227 would split a character
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target.size());
        const std::string entry = unfinished_entry(c.target, "Ab3dEf9H");
        EXPECT_LE(entry.size(), 255u);
        EXPECT_EQ(entry, c.target.substr(0, c.kept) + ".Ab3dEf9H.vellaro-incompleto");
        EXPECT_TRUE(whole_characters(entry));
        EXPECT_TRUE(is_unfinished_entry_of(entry, c.target));
    }
}

TEST(UnfinishedNames, AreRecognisedOnlyInTheFormsMade) {
    const struct {
        const char* entry;
        bool recognised;
    } cases[] = {
        {"out.tx2.Ab3dEf9H.vellaro-incompleto", true},
        {"out.tx2.vellaro-incompleto", true},  // the fixed name of earlier versions
        {"out.tx2.Ab3dEf9.vellaro-incompleto", false},
        {"out.tx2.Ab3dEf9HH.vellaro-incompleto", false},
        {"out.tx2.Ab3d-f9H.vellaro-incompleto", false},
        {"out.tx2xAb3dEf9H.vellaro-incompleto", false},
        {"out.tx.Ab3dEf9HH.vellaro-incompleto", false},
        {"other.tx2.Ab3dEf9H.vellaro-incompleto", false},
        {"out.tx2.Ab3dEf9H.vellaro-incompletx", false},
        {"out.tx2", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(is_unfinished_entry_of(c.entry, "out.tx2"), c.recognised) << c.entry;
    }
}

}  // namespace
}  // namespace vellaro
