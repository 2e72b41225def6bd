/*
 * Pins down how numbers are read from text and written back. Integers never fail: a text that
 * breaks the rules counts as 0. Decimals are stricter, and a refused text ends in a Failure that
 * quotes it. Writing rounds to a given number of decimals and appends to a string. Each test walks
 * a table of cases and compares results exactly, with no tolerance, so a change in the last bit of
 * a double shows.
 */
#include "conversion/numbers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "vellaro/failure.h"

namespace vellaro {
namespace {

struct IntCase {
    const char* text;
    std::uint16_t expected;
};

// Leading spaces, one sign and a hexadecimal prefix ($, x or 0x) are allowed, but a trailing
// space, a tab or a sign before $ makes the whole text 0. Only the low 16 bits of the number are
// kept: 65537 is 65536 + 1 and gives 1, and -1 gives 65535.
TEST(ParseIntOrZero, FollowsTheTimeFieldRules) {
    const IntCase cases[] = {
        {"09", 9},
        {" 9", 9},
        {"9:", 0},
        {"", 0},
        {"  ", 0},
        {"+", 0},
        {"-", 0},
        {"+7", 7},
        {"-1", 65535},
        {"$1F", 31},
        {"x1f", 31},
        {"X10", 16},
        {"0x10", 16},
        {"0X1a", 26},
        {"$", 0},
        {"0x", 0},
        {"-$1", 0},
        {"9 ", 0},
        {"\t9", 0},
        {"12a", 0},
        {"2147483647", 65535},
        {"2147483648", 0},
        {"-2147483648", 0},
        {"65536", 0},
        {"65537", 1},
        {"$7FFFFFFF", 65535},
        {"$80000000", 0},
        {"007", 7},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(parse_int_or_zero(c.text), c.expected) << "text '" << c.text << "'";
    }
}

struct DecimalCase {
    const char* text;
    char separator;
    // Rows of refused texts hold 0 here, which is not compared.
    double expected;
};

// Digits may be missing on either side of the separator, or on both, and an exponent without
// digits counts as none, so "5E-" is 5. A value too small for a double becomes 0, while one too
// large is refused in the test of refusals below.
TEST(ParseDecimal, AcceptsTheDecimalForms) {
    const DecimalCase cases[] = {
        {"12,5", ',', 12.5},
        {"12.5", '.', 12.5},
        {",", ',', 0.0},
        {"5,", ',', 5.0},
        {",25", ',', 0.25},
        {"  7", ',', 7.0},
        {"7  ", ',', 7.0},
        {"+3", '.', 3.0},
        {"-3.5", '.', -3.5},
        {"1e3", '.', 1000.0},
        {"1E+3", '.', 1000.0},
        {"25e-1", '.', 2.5},
        {"5e", '.', 5.0},
        {"5E-", '.', 5.0},
        {".e2", '.', 0.0},
        {"300", ',', 300.0},
        {"0,1", ',', 0.1},
        {"1e-400", '.', 0.0},
        {"123456789012345678901234567890", '.', 1.2345678901234568e29},
        {"0.30000000000000000000000000000001", '.', 0.3},
        {"4.9e-324", '.', 4.9e-324},
        {"1.7976931348623157e308", '.', 1.7976931348623157e308},
        {"0.000000000000000000000000000000000001e36", '.', 1.0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(parse_decimal(c.text, c.separator), c.expected) << "text '" << c.text << "'";
    }
}

TEST(ParseDecimal, GivesTheNearestDouble) {
    // Halfway between two doubles a hair above: must round up, which a naive
    // digit-by-digit accumulation gets wrong.
    EXPECT_EQ(parse_decimal("9007199254740993.0000000001", '.'), 9007199254740994.0);
    // This is 2^53 + 1, exactly halfway between two doubles: the tie goes to the even one, 2^53.
    // The extra digits in the line above break that tie upwards.
    EXPECT_EQ(parse_decimal("9007199254740993", '.'), 9007199254740992.0);
    // Just below the smallest normal double, so the result must be the right subnormal.
    EXPECT_EQ(parse_decimal("2.2250738585072011e-308", '.'), 2.2250738585072011e-308);
    // -0.0 equals 0.0 in a comparison, so only the sign bit tells them apart.
    EXPECT_TRUE(std::signbit(parse_decimal("-0", '.')));
}

TEST(ParseDecimal, RefusesOtherTextsNamingThemAsPassed) {
    const DecimalCase cases[] = {
        {"12.5", ',', 0},  {"12,5", '.', 0},    {"", ',', 0},     {" ", ',', 0},
        {"+", ',', 0},     {"e5", '.', 0},      {"1 000", ',', 0}, {"1,000.5", '.', 0},
        {"0x10", '.', 0},  {"1e400", '.', 0},   {"inf", '.', 0},   {"nan", '.', 0},
        {"--1", '.', 0},   {"1e5e", '.', 0},    {"1,2,3", ',', 0},
    };
    for (const auto& c : cases) {
        std::string expected = std::string("'") + c.text + "' is not a valid floating point value";
        try {
            parse_decimal(c.text, c.separator);
            ADD_FAILURE() << "accepted '" << c.text << "'";
        } catch (const Failure& failure) {
            EXPECT_EQ(failure.what(), expected);
        }
    }
    // Tabs are not blanks: refused, and named untrimmed, shown as \t. A NUL is refused too.
    const std::pair<const char*, const char*> tabbed[] = {
        {"\t5", "\\t5"}, {"5\t", "5\\t"}, {"300\t7", "300\\t7"}, {" 5\t ", " 5\\t "}};
    for (const auto& [text, shown] : tabbed) {
        try {
            parse_decimal(text, ',');
            ADD_FAILURE() << "accepted '" << text << "'";
        } catch (const Failure& failure) {
            EXPECT_EQ(failure.message(),
                      std::string("'") + shown + "' is not a valid floating point value");
        }
    }
    // The length keeps the NUL and the x in the text; without it the string would be "5", which is
    // valid.
    EXPECT_THROW(parse_decimal(std::string("5\0x", 3), '.'), Failure);
}

struct FixedCase {
    double value;
    int decimals;
    char separator;
    const char* expected;
};

// Ties round away from zero: 0.03125 gives 0.0313 and -0.00005 gives -0.0001. A decimal such as
// 12.34565 has no exact double, and the nearest one lies below the tie, hence 12.3456. A result
// that rounds to zero loses its minus sign. From 1E18 up the number of decimals no longer matters
// and an exponent is written, still with the given separator: 1.5e18 becomes 1,5E18.
TEST(AppendFixed, RoundsAndSignsAsTheOutputNeeds) {
    const FixedCase cases[] = {
        {0.5, 0, '.', "1"},
        {2.5, 0, '.', "3"},
        {1.5, 0, '.', "2"},
        {0.4999999999999999, 0, '.', "0"},
        {0.03125, 4, '.', "0.0313"},
        {12.34565, 4, '.', "12.3456"},
        {-1, 4, '.', "-1.0000"},
        {-1, 4, ',', "-1,0000"},
        {0.0, 4, '.', "0.0000"},
        {-0.0, 4, '.', "0.0000"},
        {-0.00004, 4, '.', "0.0000"},
        {-0.00005, 4, '.', "-0.0001"},
        {0.00005, 4, ',', "0,0001"},
        {12.5, 4, ',', "12,5000"},
        {300, 0, ',', "300"},
        {1234567.0, 4, '.', "1234567.0000"},
        {9.99995, 4, '.', "10.0000"},
        {0.99995, 4, '.', "1.0000"},
        {1e-300, 4, '.', "0.0000"},
        {1e18, 4, '.', "1E18"},
        {1.5e18, 4, '.', "1.5E18"},
        {1.5e18, 0, ',', "1,5E18"},
        {-2.5e20, 4, '.', "-2.5E20"},
        // the usual bar values, taken to their nearest number of units, and near ties
        {123.45674, 4, ',', "123,4567"},
        {123.45676, 4, ',', "123,4568"},
        {-25.12345678, 4, '.', "-25.1235"},
        {25.12345, 4, '.', "25.1234"},
        {1.00005, 4, '.', "1.0001"},
        {0.0001, 4, '.', "0.0001"},
        {-0.4, 0, '.', "0"},
        {-0.6, 0, '.', "-1"},
        {1500.51, 0, ',', "1501"},
        {999999999.9999, 4, '.', "999999999.9999"},
        {1e9 + 0.25, 4, '.', "1000000000.2500"},
        {123456789012345678.0, 0, '.', "123456789012345680"},
        {999999999999999999.0, 4, '.', "1E18"},
        // 18 significant digits first: the tie at the 19th goes to even, and only then
        // are the four decimals rounded half up.
        {12345678901234.03125, 4, '.', "12345678901234.0312"},
        {12345678901234.09375, 4, '.', "12345678901234.0938"},
        // a tie at the fourth decimal where the value times 10^4 is no longer exact in a
        // double (above 4.5E11): it must not be taken as the whole number below it
        {584115552256.03125, 4, '.', "584115552256.0313"},
        // a volume sum past the range of a double gives INF or -INF; NAN for completeness
        {std::numeric_limits<double>::infinity(), 4, '.', "INF"},
        {-std::numeric_limits<double>::infinity(), 0, ',', "-INF"},
        {std::numeric_limits<double>::quiet_NaN(), 4, ',', "NAN"},
        {-std::numeric_limits<double>::quiet_NaN(), 0, '.', "NAN"},
    };
    for (const auto& c : cases) {
        // The x already there must survive, since the number is appended and does not replace the
        // text.
        std::string out = "x";
        append_fixed(out, c.value, c.decimals, c.separator);
        EXPECT_EQ(out, std::string("x") + c.expected) << "value " << c.value;
    }
}

}  // namespace
}  // namespace vellaro
