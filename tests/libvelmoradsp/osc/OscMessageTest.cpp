/*
 * Tests OscMessage: which type tag each added value is stored under, and how arguments convert to
 * numeric arrays, where one unfitting argument empties the result. It also covers address pattern
 * matching, prepending and trimming address parts, copy and move behaviour, and the one-line text
 * form. The text tests parse text with CreateFromText and print it back with ToString, so each
 * case also checks that a printed line reads back to the same tags.
 */
#include "osc/OscMessage.h"

#include "OscTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using kvx::OscAddress;
using kvx::OscArgument;
using kvx::OscMessage;
using kvx::String;
using kvx::Vector;
using osc_test::errorOf;

namespace {

// Joins the type letters of all the arguments, such as "ifs", so that one string comparison checks
// every stored type.
std::string tagsOf(OscMessage const& message)
{
    std::string tags;
    for (unsigned long i = 0; i < message.GetNumArguments(); ++i)
        tags += message[i].GetType();
    return tags;
}

template <typename T>
std::vector<T> values(Vector<T> const& vector)
{
    return std::vector<T>(vector.begin(), vector.end());
}

} // namespace

TEST(OscMessage, AddStoresTheTagOfEachKind)
{
    OscMessage message("/a");
    message.Add(3.7);
    message.Add(4000000000u);
    message.Add(5LL);
    message.Add(true);
    message.Add(false);
    message.Add(String("text"));
    message.Add("literal");
    message.Add(1.5f);
    message.Add(-7);
    // Doubles are stored as 32-bit floats, and the unsigned value as a 32-bit int, so 4000000000
    // wraps to 4000000000 - 4294967296 = -294967296.
    EXPECT_EQ(tagsOf(message), "fihTFssfi");
    EXPECT_EQ(message[0].GetFloat32(), 3.7f);
    EXPECT_EQ(message[1].GetInt32(), -294967296);
    EXPECT_EQ(message[2].GetInt64(), 5);
    EXPECT_TRUE(message[3].GetBool());
    EXPECT_FALSE(message[4].GetBool());
    EXPECT_EQ(message[6].GetString().ToStdString(), "literal");

    Vector<unsigned int> ints;
    ints.PushBack(1);
    ints.PushBack(2);
    Vector<double> doubles;
    doubles.PushBack(0.1);
    OscMessage lists("/l");
    lists.Add(ints);
    lists.Add(kvx::VectorSpan<double>(doubles));
    // Vectors and spans add one argument per element, with doubles stored as floats again.
    EXPECT_EQ(tagsOf(lists), "iif");
    EXPECT_EQ(tagsOf(OscMessage("/c", doubles)), "f");
    EXPECT_EQ(OscMessage("/c", 0.1)[0].GetFloat32(), 0.1f);
}

TEST(OscMessage, NumericArrays)
{
    OscMessage mixed("/a");
    mixed.Add(1);
    mixed.Add(0.5f);
    mixed.Add(2LL);
    mixed.Add(OscArgument(0.25));
    EXPECT_EQ(values(mixed.GetArgumentsAsFloatArray<double>()), (std::vector<double>{1.0, 0.5, 2.0, 0.25}));
    mixed.Add("s");
    // A single string argument makes the whole float array empty instead of skipping it.
    EXPECT_TRUE(mixed.GetArgumentsAsFloatArray<double>().IsEmpty());
    EXPECT_TRUE(OscMessage("/a").GetArgumentsAsFloatArray<double>().IsEmpty());

    struct {
        std::vector<OscArgument> arguments;
        std::vector<int> expected;
    } const cases[] = {
        {{OscArgument(2.0f), OscArgument(4)}, {2, 4}},
        {{OscArgument(2.5f)}, {}},
        {{OscArgument(true)}, {}},
        {{OscArgument(std::numeric_limits<float>::quiet_NaN())}, {}},
        {{OscArgument(std::numeric_limits<float>::infinity())}, {}},
        {{OscArgument(0x100000005LL)}, {5}},
        {{OscArgument(4294967301.0)}, {5}},
        {{OscArgument(-3.0)}, {-3}},
        {{}, {}},
    };
    for (auto const& c : cases) {
        OscMessage message("/a");
        for (auto const& argument : c.arguments)
            message.Add(argument);
        EXPECT_EQ(values(message.GetArgumentsAsIntArray()), c.expected) << message.ToString();
    }
}

TEST(OscMessage, PatternMatchesLiteralAddresses)
{
    struct {
        char const* pattern;
        char const* address;
        bool matches;
    } const cases[] = {
        {"/a/b", "/a/b", true},
        {"/a/b", "/a/c", false},
        {"/a/*", "/a/b", true},
        {"/a/*", "/a/b/c", false},
        {"/a/[1-3]", "/a/2", true},
        {"/a/[1-3]", "/a/4", false},
        {"/", "/", true},
        {"/source/{1,3}/gain", "/source/3/gain", true},
    };
    for (auto const& c : cases) {
        OscMessage const message(c.pattern);
        EXPECT_EQ(message.PatternMatches(OscAddress(c.address)), c.matches) << c.pattern << " " << c.address;
        // The text overload of PatternMatches must agree with the OscAddress overload in every
        // case.
        EXPECT_EQ(message.PatternMatches(c.address), c.matches) << c.pattern << " " << c.address;
    }
    OscMessage const message("/dsp/mute");
    EXPECT_TRUE(message.PatternStartsWith("/dsp"));
    EXPECT_TRUE(message.PatternStartsWith(String("/dsp/mute")));
    EXPECT_FALSE(message.PatternStartsWith("/mute"));
    EXPECT_TRUE(message.PatternEndsWith(OscAddress("/mute")));
}

TEST(OscMessage, TrimmingAndPrefixingCopyTheArguments)
{
    OscMessage message("/a");
    message.Add(1);
    message.Add("two");

    OscMessage const prefixed = message.WithPatternPrepended("/x");
    EXPECT_EQ(prefixed.ToString().ToStdString(), "/x/a 1 \"two\"");
    // Prepending "/" adds no address part.
    EXPECT_EQ(message.WithPatternPrepended("/").ToString(), message.ToString());
    // A wildcard in the prefix is refused, with the same format error that the address parser
    // gives.
    EXPECT_EQ(errorOf([&] { message.WithPatternPrepended("/x*"); }),
              "OSC format error: Character \"*\" not allowed in address pattern \"/x*\"");

    EXPECT_EQ(OscMessage("/a/b/c").WithFirstPatternsTrimmed(2).GetAddressPattern().GetText().ToStdString(), "/c");
    // Trimming every part leaves the root address "/".
    EXPECT_EQ(OscMessage("/a/b").WithFirstPatternsTrimmed(2).GetAddressPattern().GetText().ToStdString(), "/");
    OscMessage trimmed("/a/b/c");
    trimmed.TrimFirstPatterns(1);
    EXPECT_EQ(trimmed.GetAddressPattern().GetText().ToStdString(), "/b/c");
}

TEST(OscMessage, CopiesAreDeepAndMovesHandOver)
{
    OscMessage original("/a");
    original.Add(1);
    OscMessage copy(original);
    copy.Add(2);
    EXPECT_EQ(original.GetNumArguments(), 1u);
    EXPECT_EQ(copy.GetNumArguments(), 2u);
    // The copy owns its arguments: it has its own storage and a different count.
    EXPECT_NE(&copy[0], &original[0]);

    OscMessage moved(std::move(copy));
    EXPECT_EQ(moved.GetNumArguments(), 2u);
    // A moved-from message is left with no arguments.
    EXPECT_EQ(copy.GetNumArguments(), 0u);
    moved = original;
    EXPECT_EQ(moved, original);
}

TEST(OscTextForm, PrintsAMessageOnOneLine)
{
    OscMessage message("/a");
    EXPECT_EQ(message.ToString().ToStdString(), "/a");
    EXPECT_EQ(message.StringRepresentationWithoutPattern().ToStdString(), "");
    message.Add(1);
    message.Add(0.5f);
    message.Add("hi there");
    message.Add(true);
    // Strings are printed in double quotes, and a true argument is printed as 1.
    EXPECT_EQ(message.ToString().ToStdString(), "/a 1 0.5 \"hi there\" 1");
    EXPECT_EQ(message.StringRepresentationWithoutPattern().ToStdString(), "1 0.5 \"hi there\" 1");
    EXPECT_EQ(OscMessage("/").ToString().ToStdString(), "/");
}

// Each row gives the parsed pattern, the type letters and the printed form. Reading the printed
// form again must give the same message.
TEST(OscTextForm, ReadsEachPieceAsItsFirstFittingKind)
{
    struct {
        char const* text;
        char const* pattern;
        char const* tags;
        char const* printed;
    } const cases[] = {
        {"/a 1 2.5 true hello \"two words\"", "/a", "ifTss", "/a 1 2.5 1 \"hello\" \"two words\""},
        {"/a TRUE False", "/a", "TF", "/a 1 0"},
        {"/a 1 0", "/a", "ii", "/a 1 0"},
        {"/a 2.0", "/a", "i", "/a 2"},
        {"/a 2.5", "/a", "f", "/a 2.5"},
        {"/a -3", "/a", "i", "/a -3"},
        {"/a +4", "/a", "i", "/a 4"},
        {"/a 'two words'", "/a", "s", "/a \"two words\""},
        {"/a it's", "/a", "s", "/a \"it's\""},
        // Beside double quotes, apostrophes are the strings' own: a written line reads back as written.
        {"/a \"b\" \"'\" \"'\"", "/a", "sss", "/a \"b\" \"'\" \"'\""},
        {"/a \"5\"", "/a", "s", "/a \"5\""},
        {"  /b   x  ", "/b", "s", "/b \"x\""},
        {"/a 1e3 0x10 1e10 3000000000", "/a", "iihh", "/a 1000 16 10000000000 3000000000"},
        // A whole number as a float or double is written with six decimals
        // once its short form needs an exponent, and reads back as one.
        {"/a 9666666.9 9666667.000000", "/a", "ff", "/a 9666667.000000 9666667.000000"},
        {"/a 123456789.000000 1234567.0", "/a", "di", "/a 123456789.000000 1234567"},
        {"/a/ 1", "/a", "i", "/a 1"},
        // A number past the float range prints as a word, which reads back as that number.
        {"/a 1e300 -1e300", "/a", "ff", "/a inf -inf"},
        {"/a inf -inf \"inf\"", "/a", "ffs", "/a inf -inf \"inf\""},
    };
    for (auto const& c : cases) {
        OscMessage const message = OscMessage::CreateFromText(c.text);
        EXPECT_EQ(message.GetAddressPattern().GetText().ToStdString(), c.pattern) << c.text;
        EXPECT_EQ(tagsOf(message), c.tags) << c.text;
        EXPECT_EQ(message.ToString().ToStdString(), c.printed) << c.text;
    }
}

TEST(OscTextForm, RefusesTextsThatAreNoMessage)
{
    // Empty and blank texts have no address pattern, and the error quotes the text exactly as
    // given.
    EXPECT_EQ(errorOf([] { OscMessage::CreateFromText(""); }), "invalid OSC message \"\"");
    EXPECT_EQ(errorOf([] { OscMessage::CreateFromText("   "); }), "invalid OSC message \"   \"");
    EXPECT_EQ(errorOf([] { OscMessage::CreateFromText("/a#b 1"); }),
              "OSC format error: Character \"#\" not allowed in address pattern \"/a#b\"");
}
