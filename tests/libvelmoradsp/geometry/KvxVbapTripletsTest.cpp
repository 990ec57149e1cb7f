/*
 * Checks that triangulation mode names resolve regardless of letter case and surrounding double
 * quotes, that the name table lists exactly three names in order, with two of them meaning
 * delaunay, and that an unknown name throws a message quoting it verbatim and logs the source file
 * that raised it.
 */
#include "geometry/KvxVbapTriplets.h"

#include "LogCapture.h"
#include "ThrownMessage.h"

#include <gtest/gtest.h>

using kvx::String;
using kvx::VbapTriplets;
using Mode = VbapTriplets::TriangulationMode;

TEST(VbapTriplets, ModesByName)
{
    EXPECT_EQ(VbapTriplets::GetTriangulationMode(String("delaunay")), Mode::delaunay);
    EXPECT_EQ(VbapTriplets::GetTriangulationMode(String("Delaunay")), Mode::delaunay);
    EXPECT_EQ(VbapTriplets::GetTriangulationMode(String("SPHERICAL DELAUNAY")), Mode::delaunay);
    EXPECT_EQ(VbapTriplets::GetTriangulationMode(String("legacy")), Mode::legacy);
    EXPECT_EQ(VbapTriplets::GetTriangulationMode(String("\"legacy\"")), Mode::legacy);

    auto const& names = VbapTriplets::getTriangulationModeMap().GetNames();
    // ASSERT stops the test before the indexing below could run past a shorter list.
    ASSERT_EQ(names.Size(), 3u);
    EXPECT_EQ(names[0].ToStdString(), "delaunay");
    EXPECT_EQ(names[1].ToStdString(), "spherical delaunay");
    EXPECT_EQ(names[2].ToStdString(), "legacy");
}

TEST(VbapTriplets, UnknownModeThrowsWithTheQuotedName)
{
    LogCapture log;
    // A hyphen does not stand in for the space in "spherical delaunay", and the empty name is
    // rejected like any other.
    EXPECT_EQ(testing_support::thrownMessage([] { VbapTriplets::GetTriangulationMode(String("spherical-delaunay")); }),
              "invalid triangulation mode : \"spherical-delaunay\"");
    EXPECT_EQ(testing_support::thrownMessage([] { VbapTriplets::GetTriangulationMode(String("")); }),
              "invalid triangulation mode : \"\"");
    EXPECT_NE(log.text().find("KvxVbapTriplets.cpp"), std::string::npos);
}
