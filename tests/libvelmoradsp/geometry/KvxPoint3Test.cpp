#include "geometry/KvxPoint3.h"

#include "osc/OscMessage.h"

#include "LogCapture.h"
#include "ThrownMessage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using kvx::OscMessage;
using kvx::Point3;
using kvx::String;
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

TEST(Point3, NavigationAnglesOfAPoint)
{
    EXPECT_EQ(Point3::UnitY(), Point3(0, 1, 0));
    EXPECT_EQ(&Point3::UnitY(), &Point3::UnitY());
    EXPECT_DOUBLE_EQ(Point3(1, 0, 0).GetNavigationAzimuth(), 90.0);
    EXPECT_DOUBLE_EQ(Point3(-1, 0, 0).GetNavigationAzimuth(), -90.0);
    EXPECT_EQ(Point3(0, -1, 0).GetNavigationAzimuth(), -180.0);
    EXPECT_EQ(Point3().GetNavigationAzimuth(), 90.0);
    EXPECT_EQ(Point3().GetNavigationElevation(), 0.0);
    EXPECT_DOUBLE_EQ(Point3(0, 0, -3).GetNavigationElevation(), -90.0);
}

TEST(Point3, MathematicalAzimuthAndElevationKeepTheRest)
{
    Point3 p(0, 2, 0);
    p.SetAzimuth(0.0);
    EXPECT_NEAR(p.x, 2, 1e-15);
    EXPECT_NEAR(p.y, 0, 1e-15);
    p.SetElevation(std::asin(1.0));
    EXPECT_NEAR(p.z, 2, 1e-15);
    EXPECT_NEAR(p.GetDistance(), 2, 1e-15);

    Point3 origin;
    origin.SetAzimuth(1.0);
    EXPECT_EQ(origin, Point3());
}

TEST(Point3, NonFiniteAnglesGiveNoPointInsteadOfHanging)
{
    Point3 p(0, 1, 0);
    p.SetElevationFromNavigation(INFINITY);
    EXPECT_TRUE(std::isnan(p.x) || std::isnan(p.z));
    EXPECT_TRUE(std::isnan(Point3::FromNavigation(-INFINITY, 0, 1).x));
}

TEST(Point3, ProcessMessageReadsTheFormatNamedByTheAddress)
{
    Point3 p(5, 5, 5);
    EXPECT_TRUE(p.ProcessMessage(message("/aed", {90, 0, 2})));
    EXPECT_NEAR(p.x, 2, 1e-12);
    EXPECT_NEAR(p.y, 0, 1e-12);
    EXPECT_NEAR(p.z, 0, 1e-12);
    EXPECT_TRUE(p.ProcessMessage(message("/Navigation", {0, 0, 1})));
    EXPECT_NEAR(p.y, 1, 1e-12);
    EXPECT_TRUE(p.ProcessMessage(message("/x++", {0.5})));
    EXPECT_NEAR(p.x, 0.5, 1e-12);

    Point3 const before = p;
    EXPECT_FALSE(p.ProcessMessage(OscMessage(kvx::OscAddressPattern("/aed"))));
    EXPECT_EQ(p, before);
}

TEST(Point3, ProcessMessageErrorsLeaveThePoint)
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
    for (auto const& c : cases) {
        EXPECT_EQ(testing_support::thrownMessage([&] { p.ProcessMessage(c.m); }), c.error);
        EXPECT_EQ(p, Point3(1, 2, 3));
    }
}

TEST(Point3, CreateOscMessageWritesTheFormatUnderTheAddress)
{
    Point3 const p(1, 2, 3);
    OscMessage const cartesian = p.CreateOscMessage(Format::xyz, "/source/1");
    EXPECT_EQ(cartesian.GetAddressPattern().GetText().ToStdString(), "/source/1/xyz");
    EXPECT_EQ(arguments(cartesian), (std::vector<double>{1, 2, 3}));
    EXPECT_EQ(p.CreateOscMessage(Format::xyz, "/").GetAddressPattern().GetText().ToStdString(), "/xyz");
    EXPECT_EQ(p.CreateOscMessage(Format::aed, "").GetAddressPattern().GetText().ToStdString(), "/aed");
    EXPECT_EQ(arguments(p.CreateOscMessage(Format::dist, "/a")), (std::vector<double>{0, 0, 0}));

    // What is written reads back as the same point.
    Point3 back;
    EXPECT_TRUE(back.ProcessMessage(p.CreateOscMessage(Format::sofaCartesian, "/")));
    EXPECT_NEAR(back.x, 1, 1e-6);
    EXPECT_NEAR(back.y, 2, 1e-6);
    EXPECT_NEAR(back.z, 3, 1e-6);
}
