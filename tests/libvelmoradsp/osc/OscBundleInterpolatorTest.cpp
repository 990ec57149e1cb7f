/*
 * Checks the bundle interpolator, which is driven by setting its start and end bundles, a factor
 * in percent and a differences-only switch as public fields, then calling
 * updateInterpolatedBundle. The result is left in interpolatedBundle. The interpolated helper
 * wraps that sequence for each table row. The tests cover blending argument by argument, the types
 * of the results, positions blended through Cartesian space, refusals for arguments that cannot
 * meet, and the static similarity and position-address checks.
 */
#include "OscTestSupport.h"
#include "OscInterfaceTestProcessor.h"
#include "osc/OscBundleInterpolator.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using kvx::OscBundleInterpolator;
using osc_test::bundleOf;
using osc_test::linesOf;

namespace {

struct Interpolation {
    double factor;
    bool differencesOnly;
    std::initializer_list<char const*> start;
    std::initializer_list<char const*> end;
};

kvx::OscBundle interpolated(Interpolation const& setup)
{
    OscBundleInterpolator interpolator;
    interpolator.startBundle = bundleOf(setup.start);
    interpolator.endBundle = bundleOf(setup.end);
    interpolator.factor = setup.factor;
    interpolator.differencesOnly = setup.differencesOnly;
    interpolator.updateInterpolatedBundle();
    return interpolator.interpolatedBundle;
}

} // namespace

TEST(OscBundleInterpolator, InterpolatesArgumentByArgument)
{
    // The factor is a percentage: 25 between 0.5 and 1.5 gives 0.75. Whole numbers round to a
    // whole result, so 1 to 2 gives 1 at 40 and 2 at 50, and -1 to -2 gives -2 at 50. Strings and
    // truth values keep the start value up to 50 and take the end value above it.
    struct Case {
        Interpolation setup;
        std::vector<std::string> result;
    } const cases[] = {
        {{25, false, {"/gain 0.5"}, {"/gain 1.5"}}, {"/gain 0.75"}},
        {{50, false, {"/n 1"}, {"/n 2"}}, {"/n 2"}},
        {{40, false, {"/n 1"}, {"/n 2"}}, {"/n 1"}},
        {{50, false, {"/n -1"}, {"/n -2"}}, {"/n -2"}},
        {{60, false, {"/s a"}, {"/s b"}}, {"/s \"b\""}},
        {{50, false, {"/s a"}, {"/s b"}}, {"/s \"a\""}},
        {{70, false, {"/t true"}, {"/t 0"}}, {"/t 0"}},
        {{50, false, {"/a 1 x"}, {"/a 2 3"}}, {"/a 2"}},
        {{50, false, {"/a 1", "/only/start 1"}, {"/only/end 1", "/a 3"}}, {"/a 2"}},
        {{30, true, {"/loop 1", "/gain 0.5"}, {"/loop 1", "/gain 1.5"}}, {"/gain 0.8"}},
        {{30, true, {"/window/size 1 2", "/gain 0.5"}, {"/window/size 3 4", "/gain 1.5"}}, {"/gain 0.8"}},
        {{0, true, {"/same 1", "/gain 0", "/label a"}, {"/same 1", "/gain 1", "/label b"}},
         {"/gain 0", "/label \"a\""}},
        {{0, false, {"/gain 0", "/lonely"}, {"/gain 1"}}, {"/gain 0", "/lonely"}},
        {{100, false, {"/gain 0", "/lonely"}, {"/gain 1"}}, {"/gain 1"}},
        {{50, false, {"/source/1/xyz 1 0 0"}, {"/source/1/aed 0 0 1"}}, {"/source/1/xyz 0.5 0.5 0"}},
        {{50, false, {"/source/1/azim 10"}, {"/source/1/xyz 0 1 0"}}, {}},
    };
    // In these rows a message with no partner survives only at factor 0. With differencesOnly,
    // messages equal in both bundles are dropped, and so is "/window/size" although it differs. A
    // position pair keeps the start address, and mixing azim with xyz yields nothing.
    for (auto const& c : cases) {
        std::vector<std::string> const lines = linesOf(interpolated(c.setup));
        EXPECT_EQ(lines, c.result) << *c.setup.start.begin() << " at " << c.setup.factor;
    }
}

TEST(OscBundleInterpolator, WholeNumbersStayIntegersAndOthersBecomeFloats)
{
    // 1 to 2 at 50 gives a whole result held as 64-bit 'h'. 1 to 2.5 gives 1.75, held as float
    // 'f'.
    kvx::OscBundle const result = interpolated({50, false, {"/n 1 1"}, {"/n 2 2.5"}});
    kvx::OscMessage const& message = *result[0].GetMessage();
    EXPECT_EQ(message[0].GetType(), 'h');
    EXPECT_EQ(message[1].GetType(), 'f');
    EXPECT_FLOAT_EQ(message[1].GetFloat32(), 1.75f);
}

TEST(OscBundleInterpolator, PositionsMoveThroughCartesianSpace)
{
    // Azimuths 90 and -90 at distance 2 are opposite points, so blending them halfway in Cartesian
    // space lands at the origin and the distance argument becomes 0.
    kvx::OscBundle const result = interpolated({50, false, {"/source/1/aed 90 0 2"}, {"/source/1/aed -90 0 2"}});
    ASSERT_EQ(result.GetNumElements(), 1u);
    kvx::OscMessage const& middle = *result[0].GetMessage();
    EXPECT_EQ(middle.GetAddressPattern().GetText(), "/source/1/aed");
    EXPECT_NEAR(middle.GetArgumentsAsFloatArray<double>()[2], 0.0, 1e-6);

    // At factor 0 the start position comes back within conversion error, despite the trip through
    // Cartesian form.
    kvx::OscBundle const same = interpolated({0, true, {"/source/1/aed 30 0 2"}, {"/source/1/aed 40 0 2"}});
    ASSERT_EQ(same.GetNumElements(), 1u);
    EXPECT_NEAR(same[0].GetMessage()->GetArgumentsAsFloatArray<double>()[0], 30.0, 1e-4);
}

TEST(OscBundleInterpolator, RefusesArgumentsThatCannotMeet)
{
    // Different argument counts, or a number facing a string, each throw an error quoting both
    // messages' text.
    EXPECT_EQ(osc_test::errorOf([] { interpolated({50, false, {"/a 1 2"}, {"/a 1"}}); }),
              "arguments don't match for messages \"/a 1 2\" and \"/a 1\"");
    EXPECT_EQ(osc_test::errorOf([] { interpolated({50, false, {"/a 1"}, {"/a x"}}); }),
              "incompatible arguments for messages \"/a 1\" and \"/a \"x\"\"");

    // A failure midway keeps what was made before it: /gain is blended, /a throws, and /b never
    // appears.
    OscBundleInterpolator interpolator;
    interpolator.startBundle = bundleOf({"/gain 0.5", "/a 1", "/b 0"});
    interpolator.endBundle = bundleOf({"/gain 1.5", "/a x", "/b 1"});
    interpolator.factor = 50;
    EXPECT_NE(osc_test::errorOf([&] { interpolator.updateInterpolatedBundle(); }), "");
    EXPECT_EQ(linesOf(interpolator.interpolatedBundle), std::vector<std::string>{"/gain 1"});
}

TEST(OscBundleInterpolator, SimilarityFollowsTheTruthValueRules)
{
    using kvx::OscArgument;
    // Integers of either width and floats compare by value, but 0.1f is not the double 0.1. true
    // matches 1.0 and false matches 0, while 0.5 matches neither, and the string "1" does not
    // match the number 1.
    struct Case {
        OscArgument x, y;
        bool similar;
    } const cases[] = {
        {OscArgument(3), OscArgument(static_cast<long long>(3)), true},
        {OscArgument(3), OscArgument(3.0f), true},
        {OscArgument(3.5f), OscArgument(3.5), true},
        {OscArgument(0.1f), OscArgument(0.1), false},
        {OscArgument(kvx::String("a")), OscArgument(kvx::String("a")), true},
        {OscArgument(true), OscArgument(1.0f), true},
        {OscArgument(true), OscArgument(0.5f), false},
        {OscArgument(false), OscArgument(0), true},
        {OscArgument(kvx::String("1")), OscArgument(1), false},
    };
    for (auto const& c : cases)
        EXPECT_EQ(OscBundleInterpolator::areSimilar(c.x, c.y), c.similar) << c.x.ToString() << " " << c.y.ToString();

    // Both addresses must be of the same source. "xyz" pairs with "navigation" and "azim" with
    // itself, but "azim" does not pair with "xyz", and "gain" is not a position at all.
    EXPECT_TRUE(OscBundleInterpolator::arePositionMessages("/s/1/xyz", "/s/1/navigation"));
    EXPECT_TRUE(OscBundleInterpolator::arePositionMessages("/s/1/azim", "/s/1/azim"));
    EXPECT_FALSE(OscBundleInterpolator::arePositionMessages("/s/1/azim", "/s/1/xyz"));
    EXPECT_FALSE(OscBundleInterpolator::arePositionMessages("/s/1/xyz", "/s/2/xyz"));
    EXPECT_FALSE(OscBundleInterpolator::arePositionMessages("/s/1/gain", "/s/1/xyz"));
}

TEST(OscBundleInterpolator, DescribesItselfForTheReferencePage)
{
    OscBundleInterpolator const interpolator;
    EXPECT_EQ(interpolator.GetMaxMspDigest(), "Interpolate between OSC bundles/messages");
    // Asked with false, the documentation text is empty.
    EXPECT_TRUE(interpolator.GetOscDocumentation(false).IsEmpty());
}
