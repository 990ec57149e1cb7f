/*
 * Tests OscPoint3, which reads a point from a message whose last address token names a coordinate
 * format, and writes a point as such a message. The message helper packs doubles into a message.
 * The arguments helper reads them back and checks that every argument was read as a number.
 */
#include "osc/OscPoint3.h"

#include "LogCapture.h"
#include "ThrownMessage.h"

#include <gtest/gtest.h>

#include <vector>

using kvx::OscMessage;
using kvx::OscPoint3;
using kvx::Point3;
using Format = kvx::Coordinates::Format;

namespace {

OscMessage message(char const* address, std::vector<double> const& values)
{
    kvx::Vector<double> list;
    for (double v : values)
        list.PushBack(v);
    return OscMessage(kvx::OscAddressPattern(address), list);
}

std::vector<double> arguments(OscMessage const& m)
{
    auto const values = m.GetArgumentsAsFloatArray<double>();
    EXPECT_EQ(values.Size(), m.GetNumArguments());
    return std::vector<double>(values.begin(), values.end());
}

} // namespace

TEST(OscPoint3, ProcessMessageReadsTheFormatNamedByTheAddress)
{
    Point3 p(5, 5, 5);
    // Azimuth 90, elevation 0 and distance 2 put the point on the x axis at 2, with y and z at
    // zero.
    EXPECT_TRUE(OscPoint3::ProcessMessage(p, message("/aed", {90, 0, 2})));
    EXPECT_NEAR(p.x, 2, 1e-12);
    EXPECT_NEAR(p.y, 0, 1e-12);
    EXPECT_NEAR(p.z, 0, 1e-12);
    EXPECT_TRUE(OscPoint3::ProcessMessage(p, message("/Navigation", {0, 0, 1})));
    EXPECT_NEAR(p.y, 1, 1e-12);
    // A format with a single value sets only its own coordinate.
    EXPECT_TRUE(OscPoint3::ProcessMessage(p, message("/x++", {0.5})));
    EXPECT_NEAR(p.x, 0.5, 1e-12);

    Point3 const before = p;
    // A message without arguments is refused, and the point keeps its value.
    EXPECT_FALSE(OscPoint3::ProcessMessage(p, OscMessage(kvx::OscAddressPattern("/aed"))));
    EXPECT_EQ(p, before);
}

TEST(OscPoint3, ProcessMessageErrorsLeaveThePoint)
{
    LogCapture log;
    Point3 p(1, 2, 3);
    struct {
        OscMessage m;
        char const* error;
    } const cases[] = {
        {message("/source/aed", {0, 0, 1}), "invalid coordinate message"},
        {message("/polar", {1}), "invalid coordinate format: \"polar\""},
        {message("/aed", {1, 2}),
         "invalid number of coordinates in list: expected 3 (for \"aed\" format) but received 2 in list."},
    };
    // Each case must throw its exact text and leave (1, 2, 3) as it was: an address of two tokens,
    // an unknown format name, and too few values for aed.
    for (auto const& c : cases) {
        EXPECT_EQ(testing_support::thrownMessage([&] { OscPoint3::ProcessMessage(p, c.m); }), c.error);
        EXPECT_EQ(p, Point3(1, 2, 3));
    }
}

TEST(OscPoint3, CreateOscMessageWritesTheFormatUnderTheAddress)
{
    Point3 const p(1, 2, 3);
    OscMessage const cartesian = OscPoint3::CreateOscMessage(p, Format::xyz, "/source/1");
    EXPECT_EQ(cartesian.GetAddressPattern().GetText().ToStdString(), "/source/1/xyz");
    EXPECT_EQ(arguments(cartesian), (std::vector<double>{1, 2, 3}));
    // A base of "/" or "" does not double the slash before the format name.
    EXPECT_EQ(OscPoint3::CreateOscMessage(p, Format::xyz, "/").GetAddressPattern().GetText().ToStdString(), "/xyz");
    EXPECT_EQ(OscPoint3::CreateOscMessage(p, Format::aed, "").GetAddressPattern().GetText().ToStdString(), "/aed");
    EXPECT_EQ(arguments(OscPoint3::CreateOscMessage(p, Format::dist, "/a")), (std::vector<double>{0, 0, 0}));

    // What is written reads back as the same point.
    Point3 back;
    // Written in sofaCartesian and read back, the point agrees with the original to within 1e-6.
    EXPECT_TRUE(OscPoint3::ProcessMessage(back, OscPoint3::CreateOscMessage(p, Format::sofaCartesian, "/")));
    EXPECT_NEAR(back.x, 1, 1e-6);
    EXPECT_NEAR(back.y, 2, 1e-6);
    EXPECT_NEAR(back.z, 3, 1e-6);
}
