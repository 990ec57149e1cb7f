/*
 * Tests the built-in SVG icons of SvgResources. Values outside the table give nothing, and each
 * icon is a complete document with a fixed header and a root tag that carries its size. The
 * listener heads share one gradient, and the clock and link icons take a colour. When xmllint,
 * rsvg-convert and convert are installed, each icon must also parse and render to an image that is
 * neither blank nor solid. The helpers turn an int into a Type and an icon into a std::string.
 */
#include "xml/SvgResources.h"

#include "TestEnvironment.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

using kvx::SvgResources;

namespace {

// Casts without a range check, so the tests can pass values outside the enum.
SvgResources::Type type(int value)
{
    return static_cast<SvgResources::Type>(value);
}

std::string svg(int value)
{
    return SvgResources::GetSvgFor(type(value)).ToStdString();
}

// Counts matches that may overlap, because each search starts one character after the previous
// match, not after its end: "aaa" contains "aa" twice.
std::size_t occurrences(std::string const& text, std::string const& part)
{
    std::size_t count = 0;
    for (std::string::size_type at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// Cuts from the first "<svg" up to and including the next '>'. The document must contain "<svg",
// because the cut starts at that position.
std::string rootTagOf(std::string const& document)
{
    std::string::size_type const start = document.find("<svg");
    return document.substr(start, document.find('>', start) - start + 1);
}

} // namespace

TEST(SvgResources, ValuesOutsideTheTableGiveNothing)
{
    // numTypes is the first value past the last icon, so it must give nothing, just like -1 and
    // 1000.
    for (int value : {-1, SvgResources::numTypes, 1000}) {
        EXPECT_EQ(SvgResources::CreateSvgFor(type(value)), nullptr) << value;
        EXPECT_EQ(svg(value), "") << value;
    }
    EXPECT_EQ(SvgResources::toString(nullptr), kvx::String());
}

TEST(SvgResources, RootCarriesTheIconsSizeAndTheFixedAttributes)
{
    struct Case {
        int type;
        std::string width;
        std::string height;
    } const cases[] = {
        {SvgResources::ListenerFront, "88.845", "68.023"},
        {SvgResources::ListenerFrontWithHeadphones, "89.845", "70.32"},
        {SvgResources::MagnifyingGlass, "483.083", "483.083"},
        {SvgResources::PadLock2, "32", "32"},
        {SvgResources::PadLock3, "200", "200"},
        {SvgResources::ZoomOut, "800", "800"},
        {SvgResources::Link, "510", "510"},
        {SvgResources::GearWithWrench, "512", "512"},
    };
    for (Case const& c : cases) {
        // The viewBox and enable-background values both repeat width and height, for example "0 0
        // 88.845 68.023" for ListenerFront.
        std::string const size = c.width + " " + c.height;
        // The first nine attributes stay on the tag's line; the tenth wraps after four blanks.
        std::string const expected = "<svg version=\"1.1\" id=\"Layer_1\" xmlns=\"http://www.w3.org/2000/svg\""
                                     " xmlns:xlink=\"http://www.w3.org/1999/xlink\" width=\""
                                     + c.width + "\" height=\"" + c.height + "\" viewBox=\"0 0 " + size
                                     + "\" overflow=\"visible\" enable-background=\"new 0 0 " + size
                                     + "\"\r\n     xml:space=\"preserve\">";
        EXPECT_EQ(rootTagOf(svg(c.type)), expected) << c.type;
    }
}

TEST(SvgResources, EveryIconIsACompleteDocument)
{
    std::string const header = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n\r\n<!-- created by ";
    for (int value = 0; value < SvgResources::numTypes; ++value) {
        std::string const document = svg(value);
        EXPECT_EQ(document.rfind(header, 0), 0u) << value;
        // "</svg>\r\n" is eight characters, so each document ends on the closing tag followed by
        // one CRLF.
        EXPECT_EQ(document.substr(document.size() - 8), "</svg>\r\n") << value;
        // The header comment must be followed by a blank line and then the root tag.
        EXPECT_NE(document.find("-->\r\n\r\n<svg "), std::string::npos) << value;
    }
}

TEST(SvgResources, ListenerHeadsShareOneShading)
{
    // The loop assumes the listener values from ListenerFront to ListenerRight are consecutive in
    // Type.
    for (int value = SvgResources::ListenerFront; value <= SvgResources::ListenerRight; ++value) {
        std::string const document = svg(value);
        EXPECT_NE(document.find("<radialGradient id=\"XMLID_2_\" cx=\""), std::string::npos) << value;
        EXPECT_NE(document.find("gradientUnits=\"userSpaceOnUse\">"), std::string::npos) << value;
        EXPECT_NE(document.find("<stop offset=\"0\" style=\"stop-color:#FFFFFF\"/>"), std::string::npos) << value;
        EXPECT_NE(document.find("<circle fill=\"url(#XMLID_2_)\" stroke=\"#000000\""), std::string::npos) << value;
    }
    // In ListenerFront, the two plain circles come directly before the gradient, in this order and
    // on CRLF-ended lines.
    EXPECT_NE(svg(SvgResources::ListenerFront)
                  .find("  <circle stroke=\"#000000\" cx=\"14.435\" cy=\"33.039\" r=\"13.935\"/>\r\n"
                        "  <circle stroke=\"#000000\" cx=\"59.927\" cy=\"33.16\" r=\"14.418\"/>\r\n"
                        "  <radialGradient id=\"XMLID_2_\" cx=\"8.9937\" cy=\"-4.8872\" r=\"85.8003\""),
              std::string::npos);
    // ListenerRight draws its content inside a group rotated 90 degrees about the point (38, 34).
    EXPECT_NE(svg(SvgResources::ListenerRight).find("<g transform=\"rotate(90 38 34)\">"), std::string::npos);
}

TEST(SvgResources, ColouredIconsTakeTheirColour)
{
    // Without a colour, Clock and Link each hold two black shapes with no stroke. The coloured
    // versions below must write red (1, 0, 0, 1) as "#ff0000" in those fill attributes.
    for (int value : {SvgResources::Clock, SvgResources::Link})
        EXPECT_EQ(occurrences(svg(value), "fill=\"#000000\" stroke=\"none\""), 2u) << value;
    kvx::ColorRGBA const red(1.0f, 0.0f, 0.0f, 1.0f);
    std::string const clock = SvgResources::toString(SvgResources::CreateSvgForClock(red)).ToStdString();
    EXPECT_NE(clock.find("<path fill=\"#ff0000\" stroke=\"none\" d=\""), std::string::npos);
    EXPECT_NE(clock.find("<polygon fill=\"#ff0000\" stroke=\"none\" points=\"267.75,127.5 229.5,127.5 229.5,280.5 "
                         "362.1,362.1 382.5,328.95 267.75,260.1\"/>"),
              std::string::npos);
    std::string const link = SvgResources::toString(SvgResources::CreateSvgForLink(red)).ToStdString();
    EXPECT_EQ(occurrences(link, "fill=\"#ff0000\" stroke=\"none\""), 2u);
}

// Each icon parses as XML, and an SVG renderer draws it: some ink, but not a filled square.
TEST(SvgResources, EveryIconRenders)
{
    // The whole test is skipped unless all three programs are present.
    if (!testing_support::haveProgram("xmllint") || !testing_support::haveProgram("rsvg-convert")
        || !testing_support::haveProgram("convert"))
        GTEST_SKIP() << "xmllint, rsvg-convert or convert is not installed";
    testing_support::TempDir dir;
    for (int value = 0; value < SvgResources::numTypes; ++value) {
        std::string const name = "icon" + std::to_string(value);
        std::string const svgPath = (dir / (name + ".svg")).string();
        std::string const pngPath = (dir / (name + ".png")).string();
        testing_support::writeFile(svgPath, svg(value));
        EXPECT_EQ(testing_support::runCommand("xmllint --noout '" + svgPath + "'"), 0) << value;
        // Rendering is an ASSERT because the next step reads the PNG it writes. Each icon is drawn
        // at 64 by 64 pixels.
        ASSERT_EQ(testing_support::runCommand("rsvg-convert -w 64 -h 64 -o '" + pngPath + "' '" + svgPath + "'"), 0)
            << value;
        int status = 0;
        // The image is flattened onto white and its gray mean is taken, from 0 for black to 1 for
        // white. A mean at or below 0.1 means nearly all ink, and one at or above 0.97 means
        // almost nothing was drawn.
        std::string const mean = testing_support::commandOutput(
            "convert '" + pngPath + "' -background white -flatten -colorspace Gray -format '%[fx:mean]' info:", &status);
        ASSERT_EQ(status, 0) << value;
        double const brightness = std::atof(mean.c_str());
        EXPECT_GT(brightness, 0.1) << "icon " << value << " is nearly all ink";
        EXPECT_LT(brightness, 0.97) << "icon " << value << " is nearly empty";
    }
}
