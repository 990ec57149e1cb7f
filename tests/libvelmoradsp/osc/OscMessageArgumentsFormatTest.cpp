/*
 * Checks how OscMessage::CheckArgumentsFormat matches a message's arguments against a string of
 * type letters. Whole-valued floats pass as integers, negative values fail "u", and "b" takes
 * booleans and numbers but not strings. Unknown letters fail. The second argument chooses between
 * an exact argument count and a minimum one.
 */
#include "osc/OscMessage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using kvx::OscArgument;
using kvx::OscMessage;

namespace {

// Wraps a single argument in a message so that each case checks one letter against one value.
OscMessage withArgument(OscArgument const& argument)
{
    OscMessage message("/m");
    message.Add(argument);
    return message;
}

} // namespace

TEST(OscMessageArgumentsFormat, LettersAcceptTheirTypes)
{
    struct Case {
        char const* format;
        OscArgument argument;
        bool accepted;
    } const cases[] = {
        {"i", OscArgument(3.0f), true},
        {"i", OscArgument(3.5f), false},
        {"l", OscArgument(static_cast<long long>(1) << 40), true},
        {"i", OscArgument(std::numeric_limits<double>::quiet_NaN()), false},
        {"i", OscArgument(1e300), false},
        {"u", OscArgument(-1), false},
        {"u", OscArgument(0), true},
        {"u", OscArgument(2.0), true},
        {"u", OscArgument(-2.0), false},
        {"u", OscArgument(static_cast<long long>(-5)), false},
        {"b", OscArgument(kvx::String("x")), false},
        {"b", OscArgument(true), true},
        {"b", OscArgument(0.5), true},
        {"n", OscArgument(false), false},
        {"n", OscArgument(static_cast<long long>(7)), true},
        {"d", OscArgument(1.0f), false},
        {"f", OscArgument(1.0f), true},
        {"s", OscArgument(1), false},
        {"x", OscArgument(1), false},
    };
    for (auto const& c : cases)
        EXPECT_EQ(withArgument(c.argument).CheckArgumentsFormat(c.format, true), c.accepted)
            << c.format << " " << c.argument.ToString();
}

TEST(OscMessageArgumentsFormat, CountIsExactOrAMinimum)
{
    OscMessage oneString("/m");
    oneString.Add("a");
    EXPECT_FALSE(oneString.CheckArgumentsFormat("ss", true));
    EXPECT_TRUE(oneString.CheckArgumentsFormat("s", true));

    OscMessage stringAndNumber("/m");
    stringAndNumber.Add("a");
    stringAndNumber.Add(1);
    // With false, the format only has to cover the first arguments, so a shorter or empty format
    // passes. With true, the count must match exactly.
    EXPECT_TRUE(stringAndNumber.CheckArgumentsFormat("s", false));
    EXPECT_FALSE(stringAndNumber.CheckArgumentsFormat("s", true));
    EXPECT_TRUE(stringAndNumber.CheckArgumentsFormat("", false));
    EXPECT_FALSE(stringAndNumber.CheckArgumentsFormat("", true));
    EXPECT_TRUE(OscMessage("/m").CheckArgumentsFormat("", true));
}
