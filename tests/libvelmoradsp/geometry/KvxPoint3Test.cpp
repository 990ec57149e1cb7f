/*
 * Checks the Point3 angle helpers. Navigation azimuth is in degrees, with +x at 90, straight
 * behind at -180, and the origin reporting 90 and 0. SetAzimuth and SetElevation use radians from
 * +x and keep the distance. Non-finite navigation angles must give NaN coordinates rather than
 * hang.
 */
#include "geometry/KvxPoint3.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using kvx::Point3;
using Format = kvx::Coordinates::Format;


TEST(Point3, NavigationAnglesOfAPoint)
{
    EXPECT_EQ(Point3::UnitY(), Point3(0, 1, 0));
    // UnitY must return the same shared instance on every call, not a fresh copy.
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
    // Mathematical azimuth 0 is +x, so the point at distance 2 on +y turns to (2,0,0). asin(1) is
    // a quarter turn in radians, which lifts it to the zenith.
    p.SetAzimuth(0.0);
    EXPECT_NEAR(p.x, 2, 1e-15);
    EXPECT_NEAR(p.y, 0, 1e-15);
    p.SetElevation(std::asin(1.0));
    EXPECT_NEAR(p.z, 2, 1e-15);
    EXPECT_NEAR(p.GetDistance(), 2, 1e-15);

    Point3 origin;
    // The origin has no direction to turn, so setting an azimuth leaves it at the origin.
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
