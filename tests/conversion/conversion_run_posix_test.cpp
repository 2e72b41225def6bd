#include <dirent.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "conversion/conversion_run.h"
#include "conversion/decimal_separator.h"
#include "tests/support/scripted_host.h"
#include "tests/support/test_files.h"

namespace vellaro {
namespace {

using testing::read_file;
using testing::write_file;

int open_descriptors() {
    int count = 0;
    if (DIR* fds = ::opendir("/proc/self/fd")) {
        while (::readdir(fds) != nullptr) ++count;
        ::closedir(fds);
    }
    return count;
}

const std::string ticker_input =
    "ticker\tx\r\nABC\tD1\t0930\t10\t100\r\nABC\tD1\t0940\t11\t100\r\n";

class ConversionRunFiles : public ::testing::Test {
  protected:
    void SetUp() override {
        descriptors_before = open_descriptors();
        host.input = dir.file("in.txt");
        host.output = dir.file("out.tx2");
        write_file(host.input, ticker_input);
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

TEST_F(ConversionRunFiles, FullDiskIsReportedBeforeTheCompletionMessage) {
    host.output = "/dev/full";
    EXPECT_EQ(run(), "I/O error 112");
    EXPECT_TRUE(host.informations.empty());
    EXPECT_TRUE(host.questions.empty());
}

TEST_F(ConversionRunFiles, DevicesAreWrittenAsTheyStand) {
    host.output = "/dev/null";
    EXPECT_EQ(run(), "");
    EXPECT_TRUE(host.questions.empty());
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

TEST_F(ConversionRunFiles, OutputGetsOrdinaryPermissions) {
    ::umask(022);
    ASSERT_EQ(run(), "");
    auto perms = std::filesystem::status(host.output).permissions();
    EXPECT_EQ(perms, std::filesystem::perms(0644));
}

}  // namespace
}  // namespace vellaro
