/*
 * Tests the named colour table of Colors and the hexadecimal text of ColorRGBA. It covers the
 * table's size, order, distinct names and full alpha, which spellings IsValid accepts, some packed
 * values and the constants built from them, and how HTML and SVG codes truncate and clamp
 * channels. valueOf is the shared lookup that the other tests use.
 */
#include "utils/Colors.h"

#include <gtest/gtest.h>

#include <set>

using kvx::ColorRGB;
using kvx::ColorRGBA;
using kvx::Colors;
using kvx::String;

namespace {

// Looks a name up in the table. A missing name fails through EXPECT_TRUE and returns 0, so the
// caller's comparison fails as well, with the name printed.
uint32_t valueOf(char const* name)
{
    uint32_t value = 0;
    EXPECT_TRUE(Colors::getColorsNameMap().GetValue(String(name), value)) << name;
    return value;
}

} // namespace

TEST(Colors, TableHoldsEachNameOnceInItsOrder)
{
    auto const& names = Colors::getColorsNameMap().GetNames();
    ASSERT_EQ(names.Size(), 137u);
    char const* const first[] = {"black", "white", "blue", "grey", "green", "red", "yellow", "aliceblue", "antiquewhite"};
    for (unsigned long i = 0; i < std::size(first); ++i)
        EXPECT_EQ(names[i].ToStdString(), first[i]);
    EXPECT_EQ(names[136].ToStdString(), "yellowgreen");

    // Names are lowercased before insertion, so two names equal except for case would collapse
    // into one. A set of 137 therefore shows that all 137 names differ even when case is ignored.
    std::set<std::string> distinct;
    for (String const& name : names)
        distinct.insert(name.ToLowerCase().ToStdString());
    EXPECT_EQ(distinct.size(), 137u);
    // Each packed value has 0xFF in its top byte, the alpha position in the layout used below
    // (black is 0xFF000000), so every table colour is fully opaque.
    for (uint32_t value : Colors::getColorsNameMap().GetValues())
        EXPECT_EQ(value >> 24, 0xFFu);
}

TEST(Colors, NamesAndValues)
{
    for (char const* name : {"blue", "Blue", "BLUE", "\"blue\"", "'grey'", "darkslategrey", "fuchsia"})
        EXPECT_TRUE(Colors::IsValid(String(name))) << name;
    // "gray" spellings are rejected while the "grey" ones pass, and a trailing blank makes "blue "
    // invalid, even though surrounding quotes are accepted.
    for (char const* name : {"gray", "darkgray", "ghostwhite", "lawngreen", "moccasin", "", "blue "})
        EXPECT_FALSE(Colors::IsValid(String(name))) << name;

    EXPECT_EQ(valueOf("black"), 0xFF000000u);
    EXPECT_EQ(valueOf("white"), 0xFFFFFFFFu);
    EXPECT_EQ(valueOf("grey"), 0xFF808080u);
    EXPECT_EQ(valueOf("darkgrey"), 0xFF555555u);
    EXPECT_EQ(valueOf("aqua"), valueOf("cyan"));
    EXPECT_EQ(valueOf("fuchsia"), valueOf("magenta"));
    EXPECT_EQ(valueOf("cornflowerblue"), 0xFF6495EDu);
}

TEST(Colors, ConstantsMatchTheTable)
{
    // 85/255 is exactly one third of full scale, which is why darkgrey, 0x55 (85) in each channel,
    // equals this colour and lies within 1e-7 of 1/3.
    float const third = 85.0f / 255.0f;
    EXPECT_EQ(Colors::darkgrey, (ColorRGB{third, third, third}));
    EXPECT_NEAR(Colors::darkgrey.r, 1.0 / 3.0, 1e-7);
    EXPECT_EQ(Colors::cornflowerblue, ColorRGB::FromPacked(valueOf("cornflowerblue")));
    EXPECT_EQ(ColorRGBA(Colors::black).ToHtmlCode().ToStdString(), "0xff000000");
    EXPECT_EQ(ColorRGBA(Colors::black).ToSvg().ToStdString(), "000000");
}

TEST(ColorRGBA, HexadecimalCodes)
{
    // Worked numbers for the cases: 0.5 × 255 = 127.5 becomes 127, which is 0x7f. The transparent
    // blue packs to 0x000000FF, which the HTML code prints without leading zeros as "0xff". 2.0
    // and -1.0 end up as 0xff and 0x00.
    struct {
        ColorRGBA colour;
        char const* html;
        char const* svg;
    } const cases[] = {
        {{0.2f, 0.4f, 0.6f, 1.0f}, "0xff336699", "336699"},
        {{1.0f, 0.2f, 0.4f, 1.0f}, "0xffff3366", "ff3366"},
        {{0.5f, 0.5f, 0.5f, 1.0f}, "0xff7f7f7f", "7f7f7f"},  // truncated, not rounded
        {{0.0f, 0.0f, 1.0f, 0.0f}, "0xff", "0000ff"},        // short code, still six SVG digits
        {{2.0f, -1.0f, 0.0f, 1.0f}, "0xffff0000", "ff0000"}, // held to the byte's range
    };
    for (auto const& c : cases) {
        EXPECT_EQ(c.colour.ToHtmlCode().ToStdString(), c.html);
        EXPECT_EQ(c.colour.ToSvg().ToStdString(), c.svg);
    }
    // Building from a ColorRGB gives an alpha of 1.
    EXPECT_EQ(ColorRGBA(ColorRGB{0.1f, 0.2f, 0.3f}).a, 1.0f);
}
