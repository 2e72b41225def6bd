/*
 * Checks look_up_name against the way Windows names files: either slash, letter case, trailing
 * dots and spaces, streams and device names. Identities are compared with each other or tested for
 * being empty, never matched to a fixed text. Each test makes its files in a temporary folder of
 * its own. NOMINMAX has to be defined before windows.h, which otherwise defines min and max as
 * macros.
 */
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "cli/side_by_side.h"
#include "conversion/wide_text.h"
#include "tests/support/test_files.h"

namespace vellaro::cli {
namespace {

using Kind = NameOnDisk::Kind;
using testing::write_file;

// Names of one file must look up alike, however they are spelt or linked; names of
// different files must not.
TEST(LookUpName, OneFileByAnyNameTheSameIdentity) {
    testing::TempDir dir;
    const std::string a = dir.file("a.txt");
    write_file(a, "12345");
    std::filesystem::create_directory(dir.file("sub"));
    // CreateHardLinkW takes the new name first and the existing file second, the reverse of POSIX
    // link.
    ASSERT_TRUE(
        ::CreateHardLinkW(to_wide(dir.file("hard.txt")).c_str(), to_wide(a).c_str(), nullptr));
    write_file(dir.file("b.txt"), "12345");

    const NameOnDisk found = look_up_name(a);
    EXPECT_EQ(found.kind, Kind::regular);
    EXPECT_EQ(found.size, 5u);
    EXPECT_FALSE(found.identity.empty());
    for (const char* name : {"hard.txt", "sub\\..\\a.txt", ".\\a.txt", "A.TXT", "sub/../a.txt"}) {
        EXPECT_EQ(look_up_name(dir.file(name)).identity, found.identity) << name;
    }
    EXPECT_NE(look_up_name(dir.file("b.txt")).identity, found.identity);

    const NameOnDisk fresh = look_up_name(dir.file("new.tx2"));
    EXPECT_EQ(fresh.kind, Kind::missing);
    EXPECT_FALSE(fresh.identity.empty());
    // Windows drops a trailing dot or space when it opens a name, so "new.tx2." would create
    // new.tx2 and must count as the same output.
    for (const char* name : {"sub\\..\\new.tx2", ".\\NEW.tx2", "New.TX2", "new.tx2.", "new.tx2 "}) {
        EXPECT_EQ(look_up_name(dir.file(name)).identity, fresh.identity) << name;
    }
    EXPECT_NE(look_up_name(dir.file("sub\\new.tx2")).identity, fresh.identity);
    EXPECT_NE(look_up_name(dir.file("new.tx3")).identity, fresh.identity);
}

TEST(LookUpName, NamesThatCannotBeToldOrAreNoPlainFile) {
    testing::TempDir dir;
    write_file(dir.file("a.txt"), "12345");
    std::filesystem::create_directory(dir.file("folder"));
    struct Case {
        std::string name;
        Kind kind;
        bool identified;
    };
    // a.txt exists, so "a.txt\\x.tx2" uses a file as a folder and "a.txt:stream" names a stream
    // within it. NUL is a device whatever the folder: its kind is told, but it has no identity.
    const Case cases[] = {
        {"-", Kind::unknown, false},
        {"", Kind::unknown, false},
        {dir.file("no-folder\\x.tx2"), Kind::unknown, false},
        {dir.file("a.txt\\x.tx2"), Kind::unknown, false},
        {dir.file("a.txt:stream"), Kind::unknown, false},
        // the system's case rules beyond ASCII, and short names, are not followed
        {dir.file("\xC3\xA9.tx2"), Kind::unknown, false},
        {dir.file("LONGNA~1.TX2"), Kind::unknown, false},
        {dir.file("folder"), Kind::other, true},
        {dir.file("folder\\"), Kind::other, true},
        {"NUL", Kind::other, false},
    };
    for (const Case& c : cases) {
        const NameOnDisk found = look_up_name(c.name);
        EXPECT_EQ(found.kind, c.kind) << c.name;
        EXPECT_EQ(!found.identity.empty(), c.identified) << c.name;
    }
}

// A link to nowhere would create its target elsewhere, so its name is not told.
TEST(LookUpName, ALinkToNowhereIsNotTold) {
    // Put nothing else in this folder before the link is made: the is_empty check below relies on
    // it to notice a link that was reported but not made.
    testing::TempDir dir;
    // Wine says it made the link and makes none.
    if (!::CreateSymbolicLinkW(to_wide(dir.file("dangling.tx2")).c_str(),
                               to_wide(dir.file("nowhere.tx2")).c_str(), 0) ||
        std::filesystem::is_empty(dir.path())) {
        GTEST_SKIP() << "this system makes no symbolic link here";
    }
    EXPECT_EQ(look_up_name(dir.file("dangling.tx2")).kind, Kind::unknown);
    // Only the link is untold. Its target's own name, looked up directly, is an ordinary missing
    // file.
    EXPECT_EQ(look_up_name(dir.file("nowhere.tx2")).kind, Kind::missing);
}

}  // namespace
}  // namespace vellaro::cli
