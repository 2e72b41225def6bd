// Looking names up for converting inputs side by side, on each system with its own
// spellings of one file.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "cli/side_by_side.h"
#include "tests/support/test_files.h"

namespace vellaro::cli {
namespace {

using Kind = NameOnDisk::Kind;
using testing::write_file;

#ifdef _WIN32
// Windows compares names without case and drops the dots and blanks at their end.
const std::vector<const char*> names_of_a = {"hard.txt", "sub\\..\\a.txt", ".\\a.txt", "A.TXT",
                                             "sub/../a.txt"};
const std::vector<const char*> names_of_new = {"sub\\..\\new.tx2", ".\\NEW.tx2", "New.TX2",
                                               "new.tx2.", "new.tx2 "};
#else
// A folder that tells case apart, as a test's is, holds NEW.tx2 apart from new.tx2.
const std::vector<const char*> names_of_a = {"hard.txt", "soft.txt", "sub/../a.txt", "./a.txt"};
const std::vector<const char*> names_of_new = {"sub/../new.tx2", "./new.tx2", "sub/./../new.tx2"};
#endif

// Names of one file must look up alike, however they are spelt or linked; names of
// different files must not.
TEST(LookUpName, OneFileByAnyNameTheSameIdentity) {
    testing::TempDir dir;
    const std::string a = dir.file("a.txt");
    write_file(a, "12345");
    std::filesystem::create_directory(dir.file("sub"));
    std::filesystem::create_hard_link(a, dir.file("hard.txt"));
#ifndef _WIN32
    std::filesystem::create_symlink(a, dir.file("soft.txt"));
#endif
    write_file(dir.file("b.txt"), "12345");

    const NameOnDisk found = look_up_name(a);
    EXPECT_EQ(found.kind, Kind::regular);
    EXPECT_EQ(found.size, 5u);
    EXPECT_FALSE(found.identity.empty());
    for (const char* name : names_of_a) {
        EXPECT_EQ(look_up_name(dir.file(name)).identity, found.identity) << name;
    }
    EXPECT_NE(look_up_name(dir.file("b.txt")).identity, found.identity);

    const NameOnDisk fresh = look_up_name(dir.file("new.tx2"));
    EXPECT_EQ(fresh.kind, Kind::missing);
    EXPECT_FALSE(fresh.identity.empty());
    for (const char* name : names_of_new) {
        EXPECT_EQ(look_up_name(dir.file(name)).identity, fresh.identity) << name;
    }
    EXPECT_NE(look_up_name(dir.file("sub/new.tx2")).identity, fresh.identity);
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
    const Case cases[] = {
        {"-", Kind::unknown, false},
        {"", Kind::unknown, false},
        {dir.file("no-folder/x.tx2"), Kind::unknown, false},
        {dir.file("a.txt/x.tx2"), Kind::unknown, false},
        {dir.file("folder"), Kind::other, true},
        {dir.file("folder/"), Kind::other, true},
#ifdef _WIN32
        // a disk that ignores case may match these by rules beyond ASCII, or by short names
        {dir.file("\xC3\xA9.tx2"), Kind::unknown, false},
        {dir.file("LONGNA~1.TX2"), Kind::unknown, false},
        {dir.file("a.txt:stream"), Kind::unknown, false},
        {"NUL", Kind::other, false},
#else
        {dir.file("folder/.."), Kind::other, true},
        {"/dev/null", Kind::device, true},
#endif
    };
    for (const Case& c : cases) {
        const NameOnDisk found = look_up_name(c.name);
        EXPECT_EQ(found.kind, c.kind) << c.name;
        EXPECT_EQ(!found.identity.empty(), c.identified) << c.name;
    }
}

#ifndef _WIN32
// Names that differ in case alone are two outputs in a folder that tells case apart, and
// one where the folder ignores it, whether the files exist yet or not.
TEST(LookUpName, NamesApartByCaseAsTheFolderTellsThem) {
    testing::TempDir dir;
    write_file(dir.file("In.txt"), "1");
    std::filesystem::create_directory(dir.file("folding"));
    // One file under two spellings is what a folder that ignores case shows of every name.
    write_file(dir.file("folding/Probe"), "1");
    std::filesystem::create_hard_link(dir.file("folding/Probe"), dir.file("folding/pROBE"));
    struct Case {
        std::string first;
        std::string second;
        bool one_file;
    };
    const Case cases[] = {
        {"A.tx2", "a.tx2", false},
        {"\xC3\xA9.tx2", "\xC3\x89.tx2", false},  // beyond ASCII
        {"LONGNA~1.TX2", "longna~1.tx2", false},
        {"x.tx2", "./x.tx2", true},
        {"folding/A.tx2", "folding/a.tx2", true},
    };
    for (const Case& c : cases) {
        const NameOnDisk first = look_up_name(dir.file(c.first));
        const NameOnDisk second = look_up_name(dir.file(c.second));
        EXPECT_EQ(first.kind, Kind::missing) << c.first;
        EXPECT_FALSE(first.identity.empty()) << c.first;
        EXPECT_EQ(first.identity == second.identity, c.one_file) << c.first << " " << c.second;
        if (c.first.starts_with("folding/")) continue;  // one file to the look-up only
        write_file(dir.file(c.first), "1");
        write_file(dir.file(c.second), "2");
        EXPECT_EQ(
            look_up_name(dir.file(c.first)).identity == look_up_name(dir.file(c.second)).identity,
            c.one_file)
            << c.first << " " << c.second << " once written";
    }
    // A folder that ignores case may match letters beyond ASCII by rules of its own.
    EXPECT_EQ(look_up_name(dir.file("folding/\xC3\xA9.tx2")).kind, Kind::unknown);
}
#endif

// A link to nowhere would create its target elsewhere, so its name is not told.
TEST(LookUpName, ALinkToNowhereIsNotTold) {
    testing::TempDir dir;
    std::error_code error;
    std::filesystem::create_symlink(dir.file("nowhere.tx2"), dir.file("dangling.tx2"), error);
    // Wine says it made the link and makes none.
    if (error || std::filesystem::is_empty(dir.path())) {
        GTEST_SKIP() << "this system makes no symbolic link here";
    }
    EXPECT_EQ(look_up_name(dir.file("dangling.tx2")).kind, Kind::unknown);
    EXPECT_EQ(look_up_name(dir.file("nowhere.tx2")).kind, Kind::missing);
}

}  // namespace
}  // namespace vellaro::cli
