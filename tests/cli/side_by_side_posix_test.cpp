/*
 * Checks what look_up_name finds for a name on a POSIX system: its kind, its size and an identity.
 * The identity's text is not pinned down; it is only compared with other identities or tested for
 * being empty. One test looks up many names made in a temporary folder against a reference name,
 * the other goes through a table of names that have no plain file behind them.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "cli/side_by_side.h"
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
    ASSERT_EQ(::link(a.c_str(), dir.file("hard.txt").c_str()), 0);
    ASSERT_EQ(::symlink(a.c_str(), dir.file("soft.txt").c_str()), 0);
    // The same five bytes as a.txt, so a look-up that went by size or content would take the two
    // for one file.
    write_file(dir.file("b.txt"), "12345");

    const NameOnDisk found = look_up_name(a);
    EXPECT_EQ(found.kind, Kind::regular);
    EXPECT_EQ(found.size, 5u);
    EXPECT_FALSE(found.identity.empty());
    for (const char* name : {"hard.txt", "soft.txt", "sub/../a.txt", "./a.txt"}) {
        EXPECT_EQ(look_up_name(dir.file(name)).identity, found.identity) << name;
    }
    EXPECT_NE(look_up_name(dir.file("b.txt")).identity, found.identity);

    // Nothing creates new.tx2, so its identity has to come from the folder and the name. Spellings
    // that differ only in ASCII case must agree, even where the disk would keep them as two files.
    const NameOnDisk fresh = look_up_name(dir.file("new.tx2"));
    EXPECT_EQ(fresh.kind, Kind::missing);
    EXPECT_FALSE(fresh.identity.empty());
    for (const char* name : {"sub/../new.tx2", "./NEW.tx2", "New.TX2"}) {
        EXPECT_EQ(look_up_name(dir.file(name)).identity, fresh.identity) << name;
    }
    // Both parts count: the same name in another folder differs, and so does another name in the
    // same folder.
    EXPECT_NE(look_up_name(dir.file("sub/new.tx2")).identity, fresh.identity);
    EXPECT_NE(look_up_name(dir.file("new.tx3")).identity, fresh.identity);
}

TEST(LookUpName, NamesThatCannotBeToldOrAreNoPlainFile) {
    testing::TempDir dir;
    ASSERT_EQ(::symlink(dir.file("nowhere").c_str(), dir.file("dangling").c_str()), 0);
    std::filesystem::create_directory(dir.file("folder"));
    // In these cases an unknown name comes without an identity, while a folder or a device has one
    // though it is no regular file.
    struct Case {
        std::string name;
        Kind kind;
        bool identified;
    };
    const Case cases[] = {
        {"-", Kind::unknown, false},
        {"", Kind::unknown, false},
        {dir.file("dangling"), Kind::unknown, false},  // creating it would write elsewhere
        {dir.file("no-folder/x.tx2"), Kind::unknown, false},
        // a disk that ignores case may match these by rules beyond ASCII
        {dir.file("\xC3\xA9.tx2"), Kind::unknown, false},
        {dir.file("LONGNA~1.TX2"), Kind::unknown, false},
        {dir.file("folder"), Kind::other, true},
        {dir.file("folder/"), Kind::other, true},
        {dir.file("folder/.."), Kind::other, true},
        {"/dev/null", Kind::other, true},
    };
    for (const Case& c : cases) {
        const NameOnDisk found = look_up_name(c.name);
        EXPECT_EQ(found.kind, c.kind) << c.name;
        EXPECT_EQ(!found.identity.empty(), c.identified) << c.name;
    }
}

}  // namespace
}  // namespace vellaro::cli
