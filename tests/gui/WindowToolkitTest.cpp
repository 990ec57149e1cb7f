/*
 * Checks the window toolkit's helpers: how a style string picks the font flags, and whether Arial
 * resolves to an installed face that really draws. It also covers parsing SVG text into a
 * drawable, the command manager shared by the process, and the round trip of text through the
 * desktop clipboard.
 */
#include "GuiTestEnvironment.h"

#include "gui/WindowToolkit.h"

namespace {

class WindowToolkitTest : public gui_testing::GuiTest {};

TEST_F(WindowToolkitTest, FontStyleIsTheFirstStyleWordFound)
{
    struct Case {
        char const* style;
        int flags;
    };
    // One flag results, with bold before italic before underlined whatever their order in the
    // string or their case; "plain" and an empty style give plain.
    Case const cases[] = {
        {"plain", juce::Font::plain},
        {"", juce::Font::plain},
        {"italic", juce::Font::italic},
        {"Bold Italic", juce::Font::bold},
        {"italic bold", juce::Font::bold},
        {"UNDERLINED", juce::Font::underlined},
        {"Italic underlined", juce::Font::italic},
    };
    for (Case const& c : cases) {
        juce::Font const font = wimo::GetFont("Arial", c.style, 17.0f);
        EXPECT_EQ(c.flags, font.getStyleFlags()) << c.style;
        // The height passes through unchanged for every style.
        EXPECT_FLOAT_EQ(17.0f, font.getHeight()) << c.style;
    }
}

TEST_F(WindowToolkitTest, ArialIsDrawnWithAnInstalledTypeface)
{
    // Text in a font that no installed face serves would draw nothing at all.
    juce::Font const font = wimo::GetFont("Arial", "plain", 20.0f);
    EXPECT_TRUE(juce::Font::findAllTypefaceNames().contains(font.getTypefaceName())) << font.getTypefaceName();
    juce::Image image(juce::Image::ARGB, 80, 30, true);
    {
        juce::Graphics g(image);
        g.setColour(juce::Colours::black);
        g.setFont(font);
        g.drawText("Hello", 0, 0, 80, 30, juce::Justification::centred);
    }
    // Counts mostly opaque pixels; more than 40 shows the word was really drawn.
    int inked = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            inked += image.getPixelAt(x, y).getAlpha() > 128 ? 1 : 0;
    EXPECT_GT(inked, 40);
}

TEST_F(WindowToolkitTest, SvgThatIsNoXmlGivesNoDrawable)
{
    // Both empty and malformed text give nullptr, not an empty drawable.
    EXPECT_EQ(nullptr, wimo::CreateDrawableFromSVG(""));
    EXPECT_EQ(nullptr, wimo::CreateDrawableFromSVG("not <xml"));
    auto const drawable = wimo::CreateDrawableFromSVG(
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10\" height=\"10\"><rect width=\"10\" height=\"10\"/></svg>");
    ASSERT_NE(nullptr, drawable);
    EXPECT_FALSE(drawable->getDrawableBounds().isEmpty());
}

TEST_F(WindowToolkitTest, TheCommandManagerIsOneForTheProcess)
{
    EXPECT_NE(nullptr, wimo::GetApplicationCommandManager());
    // Repeated calls return the same pointer.
    EXPECT_EQ(wimo::GetApplicationCommandManager(), wimo::GetApplicationCommandManager());
}

TEST_F(WindowToolkitTest, TextCrossesToTheDesktopClipboardAsUtf8)
{
    // The non-ASCII bytes make the round trip fail if either conversion uses an encoding other
    // than UTF-8.
    kvx::String const text("/name \"caf\xc3\xa9\" 1");
    wimo::CopyTextToClipboard(text);
    EXPECT_EQ(text, wimo::FromJuceString(juce::SystemClipboard::getTextFromClipboard()));
}

} // namespace
