/*
 * Exercises CoordinatesConverter in both directions: float2Coordinates reads a list of numbers in
 * a named format into a Point3, and coordinates2Float writes a point out as such a list. The cases
 * fix the navigation convention: azimuth 0 points along +y, 90 along +x, and elevation lifts
 * towards +z. Formats with an increment or multiply suffix, and single-component formats, change
 * only part of the start point, so they depend on it. Every absolute format must round trip.
 * Relative formats must refuse to be written, and a wrong value count must throw without touching
 * the point.
 */
#include "geometry/KvxCoordinatesConverter.h"

#include "LogCapture.h"
#include "ThrownMessage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using kvx::Coordinates;
using kvx::CoordinatesConverter;
using kvx::Point3;
using kvx::String;
using Format = Coordinates::Format;

namespace {

// Absolute tolerance per component, wide enough for the trigonometry in each conversion.
constexpr double tolerance = 1e-12;
// Elevation 100 goes 10 degrees past the zenith, so the point tips backwards to y = -cos80 and z =
// sin80.
double const cos80 = std::cos(80.0 * 3.14159265358979323846 / 180.0);
double const sin80 = std::sin(80.0 * 3.14159265358979323846 / 180.0);

// Takes the start point by value because relative formats build on it. It resolves the format by
// name, copies the values into a kvx::Vector, and returns the updated point.
Point3 read(Point3 start, char const* format, std::vector<double> values)
{
    kvx::Vector<double> list;
    for (double v : values)
        list.PushBack(v);
    EXPECT_TRUE(CoordinatesConverter::float2Coordinates<double>(start, Coordinates::GetFormat(String(format)), list));
    return start;
}

// Expects the write to succeed, then copies the list into a std::vector so that whole results can
// be compared.
std::vector<double> write(Point3 const& point, Format format)
{
    kvx::Vector<double> list;
    EXPECT_TRUE(CoordinatesConverter::coordinates2Float<double>(list, point, format));
    return std::vector<double>(list.begin(), list.end());
}

void expectNear(Point3 const& actual, Point3 const& expected, std::string const& what)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
    EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
    EXPECT_NEAR(actual.z, expected.z, tolerance) << what;
}

} // namespace

TEST(CoordinatesConverter, ReadingEachFormat)
{
    Point3 const front(0, 1, 0);
    Point3 const up2(0, 0, 2);
    // What the cases show: "ae" and "az" set distance 1 whatever the start held, "az" also drops
    // elevation, and "azim" keeps the start's distance. "azim++" adds to the current azimuth, so
    // 90 plus 90 lands behind at (0,-2,0). "dist" 0, or "dist++" -5 from 3, ends at 0.00001 along
    // the old direction, and "dist" from the origin goes along +x. "kelt3" and "wfs" count azimuth
    // the other way, and sofacartesian swaps axes so that (1,2,3) reads as (-2,1,3).
    struct {
        Point3 start;
        char const* format;
        std::vector<double> values;
        Point3 expected;
    } const cases[] = {
        {front, "xyz", {1, 2, 3}, {1, 2, 3}},
        {{0, 0, 5}, "xy", {1, 1}, {1, 1, 0}},
        {{1, 2, 3}, "x++", {0.5}, {1.5, 2, 3}},
        {{1, 2, 3}, "z++", {-3}, {1, 2, 0}},
        {front, "aed", {90, 0, 2}, {2, 0, 0}},
        {front, "aed", {-90, 0, 1}, {-1, 0, 0}},
        {front, "aed", {0, 90, 1}, {0, 0, 1}},
        {front, "aed", {0, 100, 1}, {0, -cos80, sin80}},
        {front, "aed", {0, 0, -1}, {0, -1, 0}},
        {front, "aed", {720 + 90, 360, 1}, {1, 0, 0}},
        {front, "ade", {90, 3, 0}, {3, 0, 0}},
        {{0, 7, 0}, "ae", {0, 0}, {0, 1, 0}},
        {front, "ad", {180, 2}, {0, -2, 0}},
        {up2, "az", {90}, {1, 0, 0}},
        {{0, 2, 0}, "azim", {90}, {2, 0, 0}},
        {{0, 2, 0}, "azim++", {-90}, {-2, 0, 0}},
        {{2, 0, 0}, "azim++", {90}, {0, -2, 0}},
        {{0, 2, 0}, "elev", {90}, {0, 0, 2}},
        {{0, 2, 0}, "elev", {100}, {0, -2 * cos80, 2 * sin80}},
        {{0, 2, 0}, "elev", {180}, {0, -2, 0}},
        {{0, 2, 0}, "elev", {270}, {0, 0, -2}},
        {{0, 2, 0}, "elev++", {45}, {0, std::sqrt(2.0), std::sqrt(2.0)}},
        {up2, "azimelev", {-90, 0}, {-2, 0, 0}},
        {{0, 0, 0}, "azimdist", {90, 3}, {3, 0, 0}},
        {{0, 3, 0}, "dist", {-2}, {0, 2, 0}},
        {{0, 3, 0}, "dist", {0}, {0, 0.00001, 0}},
        {{0, 0, 0}, "dist", {2}, {2, 0, 0}},
        {{0, 3, 0}, "dist++", {1}, {0, 4, 0}},
        {{0, 3, 0}, "dist++", {-5}, {0, 0.00001, 0}},
        {{0, 3, 0}, "dist*=", {2}, {0, 6, 0}},
        {front, "kelt3", {90, 1, 0}, {-1, 0, 0}},
        {front, "wfs", {90, 2}, {-2, 0, 0}},
        {{1, 2, 3}, "y", {9}, {1, 9, 3}},
        {front, "sofacartesian", {1, 2, 3}, {-2, 1, 3}},
        {front, "sofaspherical", {90, 0, 1}, {-1, 0, 0}},
    };
    // The format name doubles as the failure message, so a failing case names itself.
    for (auto const& c : cases)
        expectNear(read(c.start, c.format, c.values), c.expected, c.format);
}

// The origin writes azimuth 90 and distance 0, and straight behind writes -180 rather than 180.
// wfs and sofaSpherical write 270 for +x, so they count from 0 to 360 the other way. sofaCartesian
// writes the inverse of the axis swap it reads.
TEST(CoordinatesConverter, WritingAbsoluteFormats)
{
    Point3 const right(1, 0, 0), left(-1, 0, 0), behind(0, -1, 0);
    EXPECT_EQ(write(Point3(), Format::aed), (std::vector<double>{90, 0, 0}));
    EXPECT_EQ(write(behind, Format::aed)[0], -180.0);
    EXPECT_EQ(write(left, Format::kelt3)[0], 90.0);
    EXPECT_EQ(write(right, Format::wfs), (std::vector<double>{270, 1}));
    EXPECT_EQ(write(right, Format::sofaSpherical)[0], 270.0);
    EXPECT_EQ(write(Point3(1, 2, 3), Format::xyz), (std::vector<double>{1, 2, 3}));
    EXPECT_EQ(write(Point3(1, 2, 3), Format::sofaCartesian), (std::vector<double>{2, -1, 3}));
}

TEST(CoordinatesConverter, AbsoluteFormatsRoundTrip)
{
    Point3 const points[] = {{1, 2, 3}, {-0.5, 0.25, -2}, {0, -1, 0}, {3, 0, 0}, {0.1, -4, 0.7}};
    // Treats the enum as the contiguous range 0 to numberOfFormats - 1 and skips relative formats,
    // which cannot be written.
    for (int32_t v = 0; v < Coordinates::numberOfFormats; ++v) {
        auto const format = static_cast<Format>(v);
        if (!Coordinates::IsAbsolute(format))
            continue;
        for (Point3 const& point : points) {
            kvx::Vector<double> list;
            ASSERT_TRUE(CoordinatesConverter::coordinates2Float<double>(list, point, format));
            // The written count must match GetNumberOfValues, because reading checks the list
            // against that same count.
            ASSERT_EQ(list.Size(), Coordinates::GetNumberOfValues(format));
            // Starts from 9,9,9 so that any component an absolute format fails to set shows up as
            // a mismatch.
            Point3 back(9, 9, 9);
            ASSERT_TRUE(CoordinatesConverter::float2Coordinates<double>(back, format, list));

            // The short formats keep only what they write.
            Point3 expected = point;
            double const d = point.GetDistance();
            double const a = point.GetNavigationAzimuth();
            // xy loses z. ad and wfs lose elevation but keep the full distance, so the point
            // swings down to the horizon rather than being projected onto it. ae keeps the
            // direction at distance 1, and az keeps only the azimuth at distance 1.
            switch (format) {
            case Format::xy: expected.z = 0; break;
            case Format::ad:
            case Format::wfs: expected = Point3::FromNavigation(a, 0, d); break;
            case Format::ae: expected = Point3::FromNavigation(a, point.GetNavigationElevation(), 1); break;
            case Format::az: expected = Point3::FromNavigation(a, 0, 1); break;
            default: break;
            }
            expectNear(back, expected, Coordinates::GetName(format).ToStdString());
        }
    }
}

// A relative format returns false and leaves the list as it was, here a single 42.
TEST(CoordinatesConverter, RelativeFormatsAreNotWritten)
{
    kvx::Vector<double> list;
    list.PushBack(42);
    for (Format format : {Format::xIncrement, Format::azim, Format::elevIncrement, Format::dist, Format::distMultiply,
                          Format::azimdist, Format::z}) {
        EXPECT_FALSE(CoordinatesConverter::coordinates2Float<double>(list, Point3(1, 2, 3), format));
        ASSERT_EQ(list.Size(), 1u);
        EXPECT_EQ(list[0], 42.0);
    }
    // An enum value outside the table also returns false, but it leaves the list empty.
    EXPECT_FALSE(CoordinatesConverter::coordinates2Float<double>(list, Point3(1, 2, 3), static_cast<Format>(30)));
    EXPECT_EQ(list.Size(), 0u);
}

// log collects the text logged while it lives, keeping expected errors together.
TEST(CoordinatesConverter, WrongCountThrowsAndKeepsThePoint)
{
    LogCapture log;
    Point3 point(1, 2, 3);
    kvx::Vector<double> two;
    two.PushBack(1);
    two.PushBack(2);
    // The message gives the expected count, the quoted format name and the received count.
    EXPECT_EQ(testing_support::thrownMessage(
                  [&] { CoordinatesConverter::float2Coordinates<double>(point, Format::aed, two); }),
              "invalid number of coordinates in list: expected 3 (for \"aed\" format) but received 2 in list.");
    // The throw leaves the point unchanged, so the count is checked before anything is written.
    EXPECT_EQ(point, Point3(1, 2, 3));
    // An unknown format expects 0 values and has an empty name, so a non-empty list fails the
    // count check first.
    EXPECT_EQ(testing_support::thrownMessage(
                  [&] { CoordinatesConverter::float2Coordinates<double>(point, static_cast<Format>(40), two); }),
              "invalid number of coordinates in list: expected 0 (for \"\" format) but received 2 in list.");

    kvx::Vector<double> none;
    // An empty list does match the count of 0 for an unknown format, so nothing throws: the call
    // returns false and leaves the point unchanged.
    EXPECT_FALSE(CoordinatesConverter::float2Coordinates<double>(point, static_cast<Format>(40), none));
    EXPECT_EQ(point, Point3(1, 2, 3));
}
