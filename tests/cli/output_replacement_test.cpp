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
const char* const unfinished_suffix = ".vellaro-incompleto";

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
    EXPECT_FALSE(fs::exists(target + unfinished_suffix));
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

// The unfinished file of another run, which holds it locked, is left to it; one left by a
// run that was killed is taken over by the next run over the same output.
TEST_F(Replacement, AnUnfinishedFileIsLeftToItsRunOrTakenOver) {
    write_file(output, old_output);
    const std::string unfinished = output + unfinished_suffix;
    write_file(unfinished, "half a bar");
    {
        const int held = ::open(unfinished.c_str(), O_RDONLY);
        ASSERT_GE(held, 0);
        ASSERT_EQ(::flock(held, LOCK_EX), 0);
        EXPECT_EQ(convert(output), 1);
        ::close(held);
    }
    EXPECT_EQ(err.str(), "vellaro-convert: " + output + ": I/O error 32.\n");
    EXPECT_EQ(read_file(output), old_output);
    EXPECT_EQ(read_file(unfinished), "half a bar");

    EXPECT_EQ(convert(output), 0) << err.str();
    EXPECT_EQ(read_file(output), ticker_output);
    EXPECT_FALSE(fs::exists(unfinished));
}

// A device is written to as it is: there is nothing beside it to replace it with.
TEST_F(Replacement, ADeviceIsWrittenToAsItIs) {
    EXPECT_EQ(convert("/dev/null"), 0) << err.str();
    EXPECT_EQ(err.str(), "");
}

}  // namespace
}  // namespace vellaro::cli
