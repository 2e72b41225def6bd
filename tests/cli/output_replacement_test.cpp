// How vellaro-convert puts a new output in the place of an existing file: a complete new
// file takes the name the user gave, or the file a link of that name leads to.

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "cli/command.h"
#include "tests/support/test_files.h"

namespace vellaro::cli {
namespace {

namespace fs = std::filesystem;
using testing::read_file;
using testing::write_file;

const std::string ticker_input = "ticker\tx\r\nABC\tD1\t0930\t10\t100\r\n";
const std::string ticker_output =
    "ticker\tdate----\ttime--\topen\thigh\tlow\tclose\tvol\r\n"
    "ABC\tD1\t093000\t10,0000\t10,0000\t10,0000\t10,0000\t100\r\n";
const std::string old_output = "an older output\r\n";

class Replacement : public ::testing::Test {
  protected:
    void SetUp() override { write_file(input, ticker_input); }

    // Converts in.txt to `output` with -y; gives the exit status.
    int convert(const std::string& output) {
        err.str("");
        std::ostringstream out;
        std::istringstream in;
        Console console{out, err, in, false};
        return run_command({"-y", "-o", output, input}, console);
    }
    static unsigned permissions(const std::string& path) {
        struct stat info {};
        EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
        return info.st_mode & 07777;
    }

    testing::TempDir dir;
    const std::string input = dir.file("in.txt");
    const std::string output = dir.file("out.tx2");
    std::ostringstream err;
};

TEST_F(Replacement, KeepsThePermissionBitsOfTheFileItReplaces) {
    for (unsigned mode : {0640u, 0604u, 0755u}) {
        write_file(output, old_output);
        ASSERT_EQ(::chmod(output.c_str(), mode), 0);
        EXPECT_EQ(convert(output), 0) << err.str();
        EXPECT_EQ(read_file(output), ticker_output);
        EXPECT_EQ(permissions(output), mode);
    }
}

// A new output gets what the user's umask leaves of read and write for all.
TEST_F(Replacement, ANewOutputGetsTheUsualPermissions) {
    const mode_t mask = ::umask(027);
    EXPECT_EQ(convert(output), 0) << err.str();
    ::umask(mask);
    EXPECT_EQ(permissions(output), 0640u);
}

// A link's target is the file the user means: it is replaced, and the link stays a link.
TEST_F(Replacement, ALinkKeepsLeadingToItsReplacedTarget) {
    fs::create_directory(dir.file("real"));
    const std::string target = dir.file("real/target.tx2");
    write_file(target, old_output);
    fs::create_symlink("real/target.tx2", dir.file("step.tx2"));
    fs::create_symlink("step.tx2", output);  // a link to a link, both relative
    EXPECT_EQ(convert(output), 0) << err.str();
    EXPECT_TRUE(fs::is_symlink(output));
    EXPECT_TRUE(fs::is_symlink(dir.file("step.tx2")));
    EXPECT_EQ(read_file(target), ticker_output);
    EXPECT_TRUE(testing::unfinished_files_of(target).empty());
}

// Replacing a name of a file with several names gives that name a file of its own, as
// editors and sed -i do: the other names keep the old content.
TEST_F(Replacement, AnotherHardLinkKeepsTheOldContent) {
    write_file(output, old_output);
    fs::create_hard_link(output, dir.file("other.tx2"));
    EXPECT_EQ(convert(output), 0) << err.str();
    EXPECT_EQ(read_file(output), ticker_output);
    EXPECT_EQ(read_file(dir.file("other.tx2")), old_output);
}

// A link that leads nowhere is not followed into a new file where the user did not look.
TEST_F(Replacement, ALinkToNothingIsRefused) {
    fs::create_symlink("missing/nothing.tx2", output);
    fs::create_directory(dir.file("missing"));
    EXPECT_EQ(convert(output), 1);
    EXPECT_EQ(err.str(), "vellaro-convert: " + output +
                             ": Il file è un collegamento a un file che non esiste.\n");
    EXPECT_FALSE(fs::exists(dir.file("missing/nothing.tx2")));
    EXPECT_TRUE(fs::is_symlink(output));
}

bool running_as_root() {
    return ::geteuid() == 0;
}

// The owner nobody, for files another user would have made.
constexpr uid_t nobody = 65534;

// Beside the output, what runs of this user left when killed goes; a file another run holds
// locked, a link, and the files of other outputs stay, and none of them is written to.
TEST_F(Replacement, LeftoversOfKilledRunsGoAndNothingElseBesideTheOutputIsTouched) {
    write_file(output, old_output);
    const std::string victim = dir.file("victim.txt");
    write_file(victim, "not to be written");
    struct Leftover {
        const char* name;
        bool stays;
    } leftovers[] = {
        {"out.tx2.vellaro-incompleto", false},            // the fixed name of earlier versions
        {"out.tx2.Ab3dEf9H.vellaro-incompleto", false},   // a killed run's
        {"out.tx2.Held0000.vellaro-incompleto", true},    // locked by a run going on
        {"other.tx2.Ab3dEf9H.vellaro-incompleto", true},  // another output's
        {"out.tx2.Ab3dEf9.vellaro-incompleto", true},     // not a name this program makes
    };
    for (const Leftover& leftover : leftovers) write_file(dir.file(leftover.name), "half a bar");
    const std::string link = dir.file("out.tx2.L1nk0000.vellaro-incompleto");
    fs::create_symlink(victim, link);
    const int held = ::open(dir.file("out.tx2.Held0000.vellaro-incompleto").c_str(), O_RDONLY);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    EXPECT_EQ(convert(output), 0) << err.str();
    ::close(held);
    EXPECT_EQ(read_file(output), ticker_output);
    for (const Leftover& leftover : leftovers) {
        SCOPED_TRACE(leftover.name);
        EXPECT_EQ(fs::exists(dir.file(leftover.name)), leftover.stays);
        if (leftover.stays) {
            EXPECT_EQ(read_file(dir.file(leftover.name)), "half a bar");
        }
    }
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(read_file(victim), "not to be written");
}

// Another user who makes the old fixed name, or any file of the kind, beside the output and
// holds it open gets neither the output nor a way into it; the file stays theirs.
TEST_F(Replacement, AnotherUsersFileBesideTheOutputIsNeitherTakenNorRemoved) {
    if (!running_as_root()) GTEST_SKIP() << "needs root, to make a file owned by nobody";
    fs::permissions(dir.path(), fs::perms::all | fs::perms::sticky_bit);
    const std::string planted = output + ".vellaro-incompleto";
    write_file(planted, "");
    ASSERT_EQ(::chown(planted.c_str(), nobody, nobody), 0);
    ASSERT_EQ(::chmod(planted.c_str(), 0666), 0);
    const int kept_open = ::open(planted.c_str(), O_RDWR);
    ASSERT_GE(kept_open, 0);
    const mode_t mask = ::umask(022);
    EXPECT_EQ(convert(output), 0) << err.str();
    ::umask(mask);
    EXPECT_EQ(::write(kept_open, "EVIL\n", 5), 5);
    ::close(kept_open);
    EXPECT_EQ(read_file(output), ticker_output);
    struct stat info {};
    ASSERT_EQ(::stat(output.c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, 0u);
    EXPECT_EQ(info.st_mode & 07777, 0644u);
    ASSERT_EQ(::stat(planted.c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, nobody);
}

// A link is followed where no other user could have put it: made by this user, or by the
// owner of the folder it is in, or in a folder only its owner may write to.
TEST_F(Replacement, AnotherUsersLinkInASharedFolderIsNotFollowed) {
    if (!running_as_root()) GTEST_SKIP() << "needs root, to make links owned by nobody";
    fs::create_directory(dir.file("private"));
    fs::permissions(dir.file("private"), fs::perms::owner_all);
    const std::string target = dir.file("private/target.tx2");
    struct Case {
        const char* what;
        unsigned folder_mode;
        uid_t folder_owner;
        uid_t link_owner;
        bool followed;
    } cases[] = {
        {"nobody's link in root's sticky folder", 01777, 0, nobody, false},
        {"nobody's link in root's folder anyone may write to", 0777, 0, nobody, false},
        {"nobody's link in nobody's sticky folder", 01777, nobody, nobody, true},
        {"root's own link in a sticky folder", 01777, 0, 0, true},
        {"nobody's link in a folder only root may write to", 0755, 0, nobody, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        write_file(target, old_output);
        const std::string shared = dir.file("shared");
        fs::remove_all(shared);
        fs::create_directory(shared);
        ASSERT_EQ(::chown(shared.c_str(), c.folder_owner, c.folder_owner), 0);
        ASSERT_EQ(::chmod(shared.c_str(), c.folder_mode), 0);
        const std::string link = shared + "/o.tx2";
        fs::create_symlink(target, link);
        ASSERT_EQ(::lchown(link.c_str(), c.link_owner, c.link_owner), 0);
        EXPECT_EQ(convert(link), c.followed ? 0 : 1);
        EXPECT_EQ(read_file(target), c.followed ? ticker_output : old_output);
        EXPECT_TRUE(fs::is_symlink(link));
        if (!c.followed) {
            EXPECT_EQ(err.str(), "vellaro-convert: " + link +
                                     ": Il file è un collegamento di un altro utente in una "
                                     "cartella condivisa, che non viene seguito.\n");
        }
    }
}

// A file system takes names of up to 255 bytes: the unfinished file's name, longer than the
// output's, still fits, and is cut at a whole character.
TEST_F(Replacement, OutputNamesOfUpTo255BytesAreReplaced) {
    const std::string two_byte = "\xC3\xA8";  // è
    std::string accented;
    while (accented.size() < 250) accented += two_byte;
    for (const std::string& name :
         {std::string(237, 'o'), std::string(251, 'o') + ".tx2", accented + ".tx2"}) {
        SCOPED_TRACE(name.size());
        const std::string long_output = dir.file(name);
        write_file(long_output, old_output);
        EXPECT_EQ(convert(long_output), 0) << err.str();
        EXPECT_EQ(read_file(long_output), ticker_output);
        EXPECT_TRUE(testing::unfinished_files_of(long_output).empty());
    }
}

// A device is written to as it is: there is nothing beside it to replace it with.
TEST_F(Replacement, ADeviceIsWrittenToAsItIs) {
    EXPECT_EQ(convert("/dev/null"), 0) << err.str();
    EXPECT_EQ(err.str(), "");
}

}  // namespace
}  // namespace vellaro::cli
