/*
 * Renders the styled push and toggle buttons off screen and checks their pixels, covering the body
 * colour for each state, the corner shape, too-small sizes, the font size and the text colour. A
 * final test checks what a click does. Each test builds a widget, sizes it and sets its state. It
 * then compares pixels from render against colours the test computes with the same JUCE colour
 * operations it expects the drawing to use. The helpers are built so that the sampled pixel and
 * the expected colour refer to the same row.
 */
#include "GuiTestEnvironment.h"

#include "gui/PushButton.h"
#include "gui/ToggleTextButton.h"

namespace {

using gui_testing::coloursAreClose;
using gui_testing::darkArea;
using gui_testing::render;

// Empty fixture; all window and rendering setup comes from gui_testing::GuiTest.
class StyledButtonsTest : public gui_testing::GuiTest {};

// The body is a vertical gradient from the colour brightened by 0.2 to the
// colour darkened by 0.25; this is its value at the middle row.
juce::Colour bodyMiddle(juce::Colour body, int buttonHeight)
{
    // The gradient runs from row 0 to the last row, so its length is the height minus one; for a
    // 20-pixel button h is 19.
    float const h = static_cast<float>(buttonHeight - 1);
    juce::ColourGradient const gradient(body.brighter(0.2f), 0.0f, 0.0f, body.darker(0.25f), 0.0f, h, false);
    // Samples the centre of the row middlePixel reads: for height 20 that is row 10, so y is 10.5
    // and the gradient proportion is 10.5 / 19, about 0.55.
    float const y = static_cast<float>(buttonHeight / 2) + 0.5f;
    return gradient.getColourAtPosition(y / h);
}

// The pixels inside the border, where only the text is dark.
juce::Image inside(juce::Button& button)
{
    // Trimming three pixels from every side turns a 60 by 20 button into a 54 by 14 image.
    return render(button).getClippedImage(button.getLocalBounds().reduced(3));
}

juce::Colour middlePixel(juce::Button& button)
{
    // Integer halves pick pixel (30, 10) on a 60 by 20 button, the same row that bodyMiddle
    // samples.
    return render(button).getPixelAt(button.getWidth() / 2, button.getHeight() / 2);
}

TEST_F(StyledButtonsTest, BodyColourFollowsStateEnablementAndToggle)
{
    // Base colours of the body; each case derives its expected colour from one of these, so any
    // change to the drawing's colours or factors must be mirrored here.
    juce::Colour const grey(0xb3545454);
    juce::Colour const toggleGrey(0xe68d8d8d);
    juce::Colour const blue(0xff2265f7);
    struct Case {
        char const* what;
        bool toggle;
        bool enabled;
        bool on;
        juce::Button::ButtonState state;
        juce::Colour body;
    };
    // Disabling lowers the alpha multiplier from 0.9 to 0.5, hovering brightens by 0.3 and holding
    // a push button turns it blue. A toggle that is on and held also takes a contrasting colour.
    Case const cases[] = {
        {"push at rest", false, true, false, juce::Button::buttonNormal, grey.withMultipliedAlpha(0.9f)},
        {"push disabled", false, false, false, juce::Button::buttonNormal, grey.withMultipliedAlpha(0.5f)},
        {"push under the mouse", false, true, false, juce::Button::buttonOver,
         grey.withMultipliedAlpha(0.9f).brighter(0.3f)},
        {"push held down", false, true, false, juce::Button::buttonDown, blue.brighter(0.3f)},
        {"toggle off", true, true, false, juce::Button::buttonNormal, toggleGrey.withMultipliedAlpha(0.9f)},
        {"toggle on under the mouse", true, true, true, juce::Button::buttonOver,
         blue.withMultipliedAlpha(0.9f).brighter(0.3f)},
        {"toggle on held down", true, true, true, juce::Button::buttonDown,
         blue.withMultipliedAlpha(0.9f).brighter(0.3f).contrasting(0.2f)},
    };
    for (Case const& c : cases) {
        // The button is held through the TextButton base so that both kinds go through one path of
        // setup and rendering.
        std::unique_ptr<juce::TextButton> button;
        if (c.toggle)
            button = std::make_unique<widgets::ToggleTextButton>("");
        else
            button = std::make_unique<widgets::PushButton>("");
        button->setSize(60, 20);
        button->setEnabled(c.enabled);
        // dontSendNotification sets the toggle state without notifying listeners during setup.
        button->setToggleState(c.on, juce::dontSendNotification);
        // Forces the hover or pressed look directly, without any mouse events.
        button->setState(c.state);
        // The 20 passed to bodyMiddle must match the height given to setSize, because the gradient
        // is recomputed for that height.
        EXPECT_TRUE(coloursAreClose(bodyMiddle(c.body, 20), middlePixel(*button))) << c.what;
    }
}

TEST_F(StyledButtonsTest, PushCornersAreRoundUnlessConnectedAndToggleCornersAreSquare)
{
    widgets::PushButton push("");
    push.setSize(60, 20);
    widgets::ToggleTextButton toggle("");
    toggle.setSize(60, 20);
    // Pixel (1, 1) lies in the cut-out of a rounded corner, so it stays fully transparent on the
    // push button, while the square toggle covers it.
    EXPECT_EQ(0, render(push).getPixelAt(1, 1).getAlpha());
    EXPECT_GT(render(toggle).getPixelAt(1, 1).getAlpha(), 128);

    // A left connection squares only the left corners; the right ones at x 58 stay rounded and
    // transparent.
    push.setConnectedEdges(juce::Button::ConnectedOnLeft);
    juce::Image const connected = render(push);
    EXPECT_GT(connected.getPixelAt(1, 1).getAlpha(), 128);
    EXPECT_GT(connected.getPixelAt(1, 18).getAlpha(), 128);
    EXPECT_EQ(0, connected.getPixelAt(58, 1).getAlpha());
    EXPECT_EQ(0, connected.getPixelAt(58, 18).getAlpha());
}

TEST_F(StyledButtonsTest, AButtonOneTooSmallDrawsNoBody)
{
    // A single pixel in either dimension must suppress the whole body; both a 1-wide and a 1-high
    // button are checked pixel by pixel.
    for (auto [w, h] : {std::pair {1, 20}, std::pair {60, 1}}) {
        widgets::PushButton button("");
        button.setSize(w, h);
        juce::Image const image = render(button);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                EXPECT_EQ(0, image.getPixelAt(x, y).getAlpha()) << w << " by " << h;
    }
}

TEST_F(StyledButtonsTest, TheFontKeepsItsSizeWhateverTheButtonHeight)
{
    widgets::PushButton button("WWW");
    button.setSize(120, 14);
    // Width of the text's dark area at the default font. It is the reference for the larger font
    // below.
    int const defaultWidth = darkArea(inside(button), 60).getWidth();
    button.SetFont(juce::Font(20.0f));
    // The height must stay 20 even though the button is only 14 high, so the font is not scaled to
    // the button.
    EXPECT_FLOAT_EQ(20.0f, button.GetLookAndFeel().getTextButtonFont(button, 14).getHeight());
    // The text must grow by more than half; with a default width of 30, the new width must exceed
    // 45.
    EXPECT_GT(darkArea(inside(button), 60).getWidth(), defaultWidth * 3 / 2);
}

TEST_F(StyledButtonsTest, TextIsBlackWhetherTheToggleIsOnOrOff)
{
    widgets::ToggleTextButton toggle("sort");
    toggle.setSize(50, 18);
    // Both states are checked on the same widget, so text must appear as a dark area against both
    // the off and the on body.
    for (bool on : {false, true}) {
        toggle.setToggleState(on, juce::dontSendNotification);
        juce::Rectangle<int> const text = darkArea(inside(toggle), 40);
        EXPECT_GT(text.getWidth(), 15) << on;
        EXPECT_GT(text.getHeight(), 5) << on;
    }
}

TEST_F(StyledButtonsTest, ClickingTogglesOnlyTheToggleButton)
{
    widgets::PushButton push("x");
    widgets::ToggleTextButton toggle("sort");
    // triggerClick delivers the click through the message loop, so pump must run before the states
    // are read.
    push.triggerClick();
    toggle.triggerClick();
    gui_testing::pump();
    EXPECT_FALSE(push.getToggleState());
    EXPECT_TRUE(toggle.getToggleState());
    // After the clicks, the toggle must carry a cached component image and the push button none.
    EXPECT_NE(nullptr, toggle.getCachedComponentImage());
    EXPECT_EQ(nullptr, push.getCachedComponentImage());
}

} // namespace
