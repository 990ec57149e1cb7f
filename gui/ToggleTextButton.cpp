/*
 * Gives the toggle button a look-and-feel built on a brightened translucent grey and a background
 * that shifts colour with the button's state. The button is cached as an image, so it repaints
 * only when it changes.
 */
#include "gui/ToggleTextButton.h"

namespace widgets {

ToggleTextButtonLookAndFeel::ToggleTextButtonLookAndFeel()
    : StyledButtonLookAndFeel(juce::Colour(0xff545454).withAlpha(0.9f).brighter(0.5f), 0.0f)
{
}

void ToggleTextButtonLookAndFeel::drawButtonBackground(juce::Graphics& g, juce::Button& button,
                                                       juce::Colour const& backgroundColour,
                                                       bool isMouseOverButton, bool isButtonDown)
{
    juce::Colour body = backgroundColour.withMultipliedAlpha(button.isEnabled() ? 0.9f : 0.5f);
    if (isMouseOverButton || isButtonDown)
        body = body.brighter(0.3f);
    // For a press, the colour is first brightened, then moved towards black or white. This
    // separates held from hovered.
    if (isButtonDown)
        body = body.contrasting(0.2f);
    drawBody(g, button, body);
}

ToggleTextButton::ToggleTextButton(kvx::String const& text)
    : StyledTextButton(text, true)
{
    setBufferedToImage(true);
}

} // namespace widgets
