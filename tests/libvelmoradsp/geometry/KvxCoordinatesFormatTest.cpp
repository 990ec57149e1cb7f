/*
 * Checks the name table behind Coordinates formats: 28 names map onto 26 distinct values, so some
 * values answer to more than one name ("cartesian" and "xyz" both give 0, "Navigation" and "aed"
 * both give 6). Lookup ignores letter case and surrounding double quotes, but not spaces. Each
 * value maps back to one printable name and has a fixed value count. An unknown name throws and
 * logs where it was raised.
 */
#include "geometry/KvxCoordinatesFormat.h"

#include "LogCapture.h"
#include "ThrownMessage.h"

#include <gtest/gtest.h>

using kvx::Coordinates;
using kvx::String;
using Format = Coordinates::Format;

TEST(CoordinatesFormat, TableHoldsTwentySixFormatsUnderTwentyEightNames)
{
    auto const& table = Coordinates::getCoordinatesFormatMap();
    EXPECT_EQ(table.GetNames().Size(), 28u);
    EXPECT_EQ(table.GetDistinctValues().Size(), 26u);
    EXPECT_EQ(table.GetNames()[0].ToStdString(), "xyz");
    EXPECT_EQ(table.GetNames()[1].ToStdString(), "cartesian");
    EXPECT_EQ(table.GetNames()[27].ToStdString(), "sofaspherical");
    // Every value below numberOfFormats must have a name, because messages and round-trip tests
    // print it.
    for (int32_t v = 0; v < Coordinates::numberOfFormats; ++v)
        EXPECT_FALSE(Coordinates::GetName(static_cast<Format>(v)).IsEmpty()) << v;
}

TEST(CoordinatesFormat, NamesAndValues)
{
    // Each case pairs a name with the enum value it must give and the number of values that format
    // reads or writes.
    struct {
        char const* name;
        int32_t value;
        unsigned long count;
    } const cases[] = {
        {"cartesian", 0, 3}, {"xy", 1, 2},     {"x++", 2, 1},   {"ade", 5, 3},     {"Navigation", 6, 3},
        {"\"aed\"", 6, 3},   {"AZ", 9, 1},     {"azim++", 11, 1}, {"dist*=", 18, 1}, {"kelt3", 19, 3},
        {"wfs", 20, 2},      {"z", 23, 1},     {"SofaCartesian", 24, 3}, {"sofaspherical", 25, 3},
    };
    for (auto const& c : cases) {
        EXPECT_TRUE(Coordinates::IsValidFormat(String(c.name))) << c.name;
        Format const format = Coordinates::GetFormat(String(c.name));
        EXPECT_EQ(static_cast<int32_t>(format), c.value) << c.name;
        EXPECT_EQ(Coordinates::GetNumberOfValues(format), c.count) << c.name;
    }
    EXPECT_EQ(Coordinates::GetName(Format::xyz).ToStdString(), "xyz");
    EXPECT_EQ(Coordinates::GetName(Format::aed).ToStdString(), "aed");
    // Values outside the table give an empty name and a count of 0 rather than failing.
    EXPECT_TRUE(Coordinates::GetName(static_cast<Format>(26)).IsEmpty());
    EXPECT_EQ(Coordinates::GetNumberOfValues(static_cast<Format>(-1)), 0u);
}

TEST(CoordinatesFormat, UnknownNameThrows)
{
    LogCapture log;
    // A trailing space is not trimmed, and the empty name is not a format.
    EXPECT_FALSE(Coordinates::IsValidFormat(String("aed ")));
    EXPECT_FALSE(Coordinates::IsValidFormat(String("")));
    EXPECT_EQ(testing_support::thrownMessage([] { Coordinates::GetFormat(String("aed ")); }),
              "invalid coordinate format : \"aed \"");
    // The log must name the source file that raised the error.
    EXPECT_NE(log.text().find("KvxCoordinatesFormat.cpp"), std::string::npos);
}
