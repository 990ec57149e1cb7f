/*
 * Tests decimalDouble, which parses only plain decimal notation and reports how far it read, and
 * the saturating integer readers. nan, inf and hexadecimal text are not read as numbers, and an
 * exponent without digits is left unread, so 1e stops after the 1.
 */
#include "program/DecimalText.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>

namespace {

TEST(DecimalText, ReadsOnlyDecimalNumbers)
{
    struct Case {
        char const* text;
        double value;
        std::size_t used;
    } const cases[] = {
        {"1.5e3x", 1500, 5}, {" -2.", -2, 4}, {".25", 0.25, 3}, {"+7", 7, 2}, {"1e", 1, 1}, {"1e+", 1, 1},
        {"nan", 0, 0},       {"inf", 0, 0},   {"0x1A", 0, 1},   {"-", 0, 0},  {"", 0, 0},  {".", 0, 0},
    };
    for (Case const& c : cases) {
        char const* end = nullptr;
        EXPECT_EQ(decimalDouble(c.text, &end), c.value) << c.text;
        EXPECT_EQ(static_cast<std::size_t>(end - c.text), c.used) << c.text;
    }
}

TEST(DecimalText, IntegersSaturate)
{
    EXPECT_EQ(decimalInt("2147483647"), INT_MAX);
    // Values past the int range clamp to INT_MAX or INT_MIN instead of wrapping, a fraction is cut
    // off, and text without a leading number gives 0.
    EXPECT_EQ(decimalInt("2147483648"), INT_MAX);
    EXPECT_EQ(decimalInt("-2147483648"), INT_MIN);
    EXPECT_EQ(decimalInt("-99999999999999999999"), INT_MIN);
    EXPECT_EQ(decimalInt("12.7"), 12);
    EXPECT_EQ(decimalInt("x3"), 0);
    EXPECT_EQ(decimalInt64("9223372036854775808"), INT64_MAX);
    EXPECT_TRUE(isNumberText("1e-3, +4"));
    EXPECT_FALSE(isNumberText("12s"));
}

} // namespace
