/*
 * Draws the shared button body. The outline path is rounded where the button is not joined to a
 * neighbour, filled with a vertical gradient and stroked twice.
 */
#include "gui/StyledButtonLookAndFeel.h"

#include "gui/WindowToolkit.h"

namespace widgets {

StyledButtonLookAndFeel::StyledButtonLookAndFeel(juce::Colour buttonColour, float radius)
    : font(wimo::GetFont("Arial", "bold", 12))
    , cornerRadius(radius)
{
    // PushButtonLookAndFeel reads this "on" colour for a button held down.
    setColour(juce::TextButton::buttonOnColourId, juce::Colour(0xff2265f7));
    setColour(juce::TextButton::buttonColourId, buttonColour);
}

juce::Font StyledButtonLookAndFeel::getTextButtonFont(juce::TextButton&, int)
{
    // The button height is ignored, so the text size stays fixed.
    return font;
}

void StyledButtonLookAndFeel::drawBody(juce::Graphics& g, juce::Button& button, juce::Colour bodyColour)
{
    // One pixel is taken off each side's length and the path starts at half a pixel, which puts
    // the 1-pixel strokes on whole pixels inside the bounds.
    float const w = static_cast<float>(button.getWidth() - 1);
    float const h = static_cast<float>(button.getHeight() - 1);
    if (w <= 0.0f || h <= 0.0f)
        return;
    bool const left = button.isConnectedOnLeft();
    bool const right = button.isConnectedOnRight();
    bool const top = button.isConnectedOnTop();
    bool const bottom = button.isConnectedOnBottom();
    juce::Path outline;
    // A corner is rounded only when neither of its edges is connected. A button joined on its left
    // gets square top-left and bottom-left corners.
    outline.addRoundedRectangle(0.5f, 0.5f, w, h, cornerRadius, cornerRadius,
                                !(left || top), !(right || top), !(left || bottom), !(right || bottom));
    drawButtonShape(g, outline, bodyColour, h);
}

void StyledButtonLookAndFeel::drawButtonShape(juce::Graphics& g, juce::Path const& outline,
                                              juce::Colour baseColour, float height)
{
    float const brightness = baseColour.getBrightness();
    float const alpha = baseColour.getFloatAlpha();

    g.setGradientFill(juce::ColourGradient(baseColour.brighter(0.2f), 0.0f, 0.0f,
                                           baseColour.darker(0.25f), 0.0f, height, false));
    g.fillPath(outline);

    // The highlight fades on dark colours: brightness 0.5 at full alpha gives 0.4 × 0.25 = 0.1.
    g.setColour(juce::Colours::white.withAlpha(0.4f * alpha * brightness * brightness));
    // The highlight is shifted down one pixel and squeezed by (height − 1.6) / height, which is
    // 0.92 for a height of 20.
    g.strokePath(outline, juce::PathStrokeType(1.0f),
                 juce::AffineTransform::translation(0.0f, 1.0f).scaled(1.0f, (height - 1.6f) / height));

    g.setColour(juce::Colours::black.withAlpha(0.8f * alpha));
    g.strokePath(outline, juce::PathStrokeType(1.0f));
}

} // namespace widgets
