/*
 * Gives the push button its look: the shared styled body, with a base colour at 0.7 alpha and
 * 8-pixel corners.
 */
#include "gui/PushButton.h"

namespace widgets {

PushButtonLookAndFeel::PushButtonLookAndFeel()
    : StyledButtonLookAndFeel(juce::Colour(0xff545454).withAlpha(0.7f), 8.0f)
{
}

void PushButtonLookAndFeel::drawButtonBackground(juce::Graphics& g, juce::Button& button,
                                                 juce::Colour const& backgroundColour,
                                                 bool isMouseOverButton, bool isButtonDown)
{
    // A disabled button gets alpha 0.5 instead of 0.9. While the button is held down, the body is
    // replaced by the "on" colour brightened by 0.3; hovering brightens the normal body instead.
    juce::Colour body = backgroundColour.withMultipliedAlpha(button.isEnabled() ? 0.9f : 0.5f);
    if (isButtonDown)
        body = button.findColour(juce::TextButton::buttonOnColourId, false).brighter(0.3f);
    else if (isMouseOverButton)
        body = body.brighter(0.3f);
    drawBody(g, button, body);
}

PushButton::PushButton(kvx::String const& text)
    : StyledTextButton(text, false)
{
}

} // namespace widgets
