#include <gtest/gtest.h>

#include <string>

#include "tests/support/scripted_host.h"
#include "tests/support/test_files.h"

namespace vellaro {
namespace {

// The examples of each layout convert (period 5, last bar on) to exactly the bytes kept
// beside them: any change in bar boundaries, number formats or line ends shows here.
TEST(Examples, ConvertToTheKeptOutputs) {
    testing::TempDir dir;
    for (const char* name : {"quoted", "ticker", "desc"}) {
        testing::ScriptedHost host;
        host.input = std::string(VELLARO_EXAMPLES) + "/" + name + ".txt";
        host.output = dir.file(std::string(name) + ".tx2");
        std::uint8_t layout_code = 0;
        ASSERT_EQ(host.run(layout_code), "") << name;
        EXPECT_EQ(testing::read_file(host.output),
                  testing::read_file(std::string(VELLARO_EXAMPLES) + "/expected/" + name + ".tx2"))
            << name;
    }
}

}  // namespace
}  // namespace vellaro
