#include "conversion/float_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

namespace vellaro {
namespace {

// The portable path is what WebAssembly runs; here it is held to the standard library's.
TEST(PortableFloatText, ReadsAsFromCharsDoes) {
    const char* const texts[] = {
        "0e0",
        "1e0",
        "0000e5",
        "12345e-2",
        "09007199254740993e0",
        "090071992547409930000000001e-10",
        "22250738585072011e-324",  // the largest subnormal
        "49406564584124654e-340",  // the smallest subnormal
        "24703282292062328e-340",  // half of it, a hair above: rounds up to it
        "24703282292062327e-340",  // a hair below the half: rounds to zero, out of range
        "1e-400",
        "17976931348623157e292",  // the largest double
        "17976931348623159e292",  // rounds to infinity
        "1e400",
        "0e-99999",
        "0e99999",
        "123456789012345678901234567890e-29",
        "8589973e-15",
        "5e-1",
        "25e-1",
    };
    for (const char* text : texts) {
        double standard = -7.0, portable = -7.0;
        bool standard_ok = nearest_double(text, standard);
        bool portable_ok = portable::nearest_double(text, portable);
        EXPECT_EQ(portable_ok, standard_ok) << text;
        if (standard_ok && portable_ok) {
            EXPECT_EQ(std::memcmp(&portable, &standard, sizeof(double)), 0)
                << text << ": " << portable << " against " << standard;
        }
    }
    double value = 0;
    EXPECT_TRUE(portable::nearest_double("22250738585072011e-324", value));
    EXPECT_EQ(value, 2.2250738585072011e-308);
    EXPECT_FALSE(portable::nearest_double("1e400", value));
    EXPECT_FALSE(portable::nearest_double("1e-400", value));
    EXPECT_TRUE(portable::nearest_double("0e-400", value));
    EXPECT_EQ(value, 0.0);
}

TEST(PortableFloatText, WritesEighteenDigitsAsToCharsDoes) {
    const double values[] = {
        1.0,
        0.1,
        1.0 / 3.0,
        123.45,
        4.5e11,
        9.999999999999999e22,
        std::numeric_limits<double>::max(),
        std::numeric_limits<double>::min(),
        std::numeric_limits<double>::denorm_min(),
        1e100,
        5e-324 * 3,
        0.0,
    };
    for (double value : values) {
        char standard[40], portable[40];
        EXPECT_EQ(portable::scientific_17(value, portable), scientific_17(value, standard))
            << value;
    }
    char buffer[40];  // 0.1 is 0.1000000000000000055511151231257827…
    EXPECT_EQ(portable::scientific_17(0.1, buffer), "1.00000000000000006e-01");
}

}  // namespace
}  // namespace vellaro
