/*
 * Exercises conversions and file access where the outcome rests on the operating system: device
 * files, permissions, open descriptors, closed standard streams and file size limits. The fixture
 * counts open descriptors before a test and again after it, so a file left open by a run fails the
 * test, and conversions go through a scripted host that answers and records the message boxes.
 * Small guard classes change process-wide state in their constructors and put it back in their
 * destructors, so their scope decides which calls see the change. The last two tests do without
 * the fixture and use the file classes directly.
 */
#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "conversion/line_writer.h"
#include "tests/support/scripted_host.h"
#include "tests/support/test_files.h"
#include "vellaro/conversion_run.h"
#include "vellaro/decimal_separator.h"
#include "vellaro/failure.h"

namespace vellaro {
namespace {

using testing::read_file;
using testing::write_file;

// Entries of /proc/self/fd, or -1 when it cannot be read.
int open_descriptors() {
    DIR* fds = ::opendir("/proc/self/fd");
    if (fds == nullptr) return -1;
    // The count takes in "." and ".." and the descriptor that opendir itself holds. These are the
    // same at each call, so they cancel out when two counts are compared.
    int count = 0;
    while (::readdir(fds) != nullptr) ++count;
    ::closedir(fds);
    return count;
}

const std::string ticker_input =
    "ticker\tx\r\nABC\tD1\t0930\t10\t100\r\nABC\tD1\t0940\t11\t100\r\n";

class ConversionRunFiles : public ::testing::Test {
  protected:
    void SetUp() override {
        descriptors_before = open_descriptors();
        ASSERT_GT(descriptors_before, 0) << "/proc/self/fd cannot be read";
        host.input = dir.file("in.txt");
        host.output = dir.file("out.tx2");
        write_file(host.input, ticker_input);
        // No layout uses '#', so a run that changed the separator without putting it back shows in
        // TearDown.
        set_decimal_separator('#');
    }
    void TearDown() override {
        EXPECT_EQ(decimal_separator(), '#');
        EXPECT_EQ(open_descriptors(), descriptors_before) << "a file was left open";
    }
    std::string run() { return host.run(layout_code); }

    testing::TempDir dir;
    testing::ScriptedHost host;
    std::uint8_t layout_code = 0;
    int descriptors_before = 0;
};

// /dev/full, a device that may hold data as a disk does, is asked about first.
TEST_F(ConversionRunFiles, FullDiskIsReportedBeforeTheCompletionMessage) {
    host.output = "/dev/full";
    EXPECT_EQ(run(), "I/O error 112");
    EXPECT_TRUE(host.informations.empty());
    EXPECT_EQ(host.questions,
              (std::vector<testing::ShownBox>{
                  {"Il file /dev/full esiste già. Si desidera sovrascriverlo?", "Confermare"}}));
}

TEST_F(ConversionRunFiles, DevicesAreWrittenAsTheyStand) {
    host.output = "/dev/null";
    EXPECT_EQ(run(), "");
    EXPECT_TRUE(host.questions.empty());
    EXPECT_EQ(host.informations.size(), 1u);
    // Unlike /dev/null, /dev/zero brings up the question. Answering no ends the run without an
    // error and without a completion box, so the count of informations stays at 1.
    host.output = "/dev/zero";
    host.answer_yes = false;
    EXPECT_EQ(run(), "");
    EXPECT_EQ(host.questions.size(), 1u);
    EXPECT_EQ(host.informations.size(), 1u);
}

TEST_F(ConversionRunFiles, FailuresCloseEverything) {
    write_file(host.input, "ticker\tx\r\nbad\r\n");
    for (std::string output : {dir.file("out.tx2"), dir.file("missing/out.tx2")}) {
        host.output = output;
        run();
        EXPECT_EQ(open_descriptors(), descriptors_before) << output;
    }
}

// Sets the process's file creation mask for one test.
class UmaskFor {
  public:
    explicit UmaskFor(mode_t mask) : saved_(::umask(mask)) {}
    ~UmaskFor() { ::umask(saved_); }
    UmaskFor(const UmaskFor&) = delete;
    UmaskFor& operator=(const UmaskFor&) = delete;

  private:
    mode_t saved_;
};

TEST_F(ConversionRunFiles, OutputGetsOrdinaryPermissions) {
    // The mask counts only when a file is created, so the output must not exist yet: 0666 without
    // the 022 bits leaves 0644.
    UmaskFor mask(022);
    ASSERT_EQ(run(), "");
    auto perms = std::filesystem::status(host.output).permissions();
    EXPECT_EQ(perms, std::filesystem::perms(0644));
}

// Closes the standard streams for one test, keeping copies to put back.
class StandardStreamsClosed {
  public:
    StandardStreamsClosed() {
        for (int stream = 0; stream < 3; ++stream) {
            // The copy must be numbered 3 or higher: a plain dup takes the lowest free number,
            // which could be a stream this loop has just closed.
            saved_[stream] = ::fcntl(stream, F_DUPFD_CLOEXEC, 3);
            ::close(stream);
        }
    }
    ~StandardStreamsClosed() {
        for (int stream = 0; stream < 3; ++stream) {
            ::dup2(saved_[stream], stream);
            ::close(saved_[stream]);
        }
    }
    StandardStreamsClosed(const StandardStreamsClosed&) = delete;
    StandardStreamsClosed& operator=(const StandardStreamsClosed&) = delete;

  private:
    int saved_[3] = {-1, -1, -1};
};

// A file that took a closed stream's number would receive what is written to that stream:
// another input's message on stderr, say.
TEST(FileAccess, FilesKeepClearOfClosedStandardStreams) {
    testing::TempDir dir;
    write_file(dir.file("in.txt"), ticker_input);
    write_file(dir.file("old.tx2"), "old");
    std::vector<int> streams_taken;
    {
        // Declared first so that it is destroyed last: the files close before the streams come
        // back. In the other order dup2 would silently close a file that held one of the numbers 0
        // to 2.
        StandardStreamsClosed closed;
        InputFile input = InputFile::open(NamedFile{dir.file("in.txt")});
        OutputFile created = OutputFile::create(NamedFile{dir.file("new.tx2")}, input);
        OutputFile overwritten = OutputFile::create(NamedFile{dir.file("old.tx2")}, input);
        for (int stream = 0; stream < 3; ++stream) {
            if (::fcntl(stream, F_GETFD) != -1) streams_taken.push_back(stream);
        }
    }
    EXPECT_TRUE(streams_taken.empty()) << "a file took standard stream " << streams_taken[0];
}

// Limits the size of the files this process writes, so that a write past it fails with
// EFBIG rather than raising SIGXFSZ.
class FileSizeLimit {
  public:
    // The signal is ignored before the limit drops, and the destructor goes the other way round,
    // so the low limit is never in force while SIGXFSZ could end the process.
    explicit FileSizeLimit(rlim_t bytes) : signal_(std::signal(SIGXFSZ, SIG_IGN)) {
        ::getrlimit(RLIMIT_FSIZE, &saved_);
        rlimit lowered = saved_;
        // Only the soft limit is lowered; with the hard limit untouched, an unprivileged process
        // can raise it again.
        lowered.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &lowered);
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, signal_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

  private:
    rlimit saved_{};
    void (*signal_)(int);
};

// A flush that failed has lost its lines: writing goes on after them, never again with them.
TEST(LineWriter, AFailedWriteIsNotWrittenAgain) {
    testing::TempDir dir;
    write_file(dir.file("in.txt"), "");
    InputFile input = InputFile::open(NamedFile{dir.file("in.txt")});
    OutputFile output = OutputFile::create(NamedFile{dir.file("out.txt")}, input);
    LineWriter writer(output, 64);
    writer.write_line("lost");
    {
        FileSizeLimit nothing_fits(0);
        EXPECT_THROW(writer.flush(), FileFailure);
    }
    writer.write_line("kept");
    writer.flush();
    output.close();
    EXPECT_EQ(read_file(dir.file("out.txt")), "kept\r\n");
}

}  // namespace
}  // namespace vellaro
