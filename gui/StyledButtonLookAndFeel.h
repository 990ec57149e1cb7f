#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace widgets {

// What the push and toggle buttons' looks share: a fixed text font, whatever
// the button's height, and a gradient body with a light inner edge and a dark
// border. Each button kind picks the body colour and the corner radius.
class StyledButtonLookAndFeel : public juce::LookAndFeel_V3 {
public:
    StyledButtonLookAndFeel(juce::Colour buttonColour, float cornerRadius);

    juce::Font getTextButtonFont(juce::TextButton& button, int buttonHeight) override;
    void SetFont(juce::Font const& newFont) { font = newFont; }

    void drawButtonShape(juce::Graphics& g, juce::Path const& outline, juce::Colour baseColour, float height);

protected:
    // The outline of the whole button, rounded except at connected edges;
    // nothing is drawn for a button of width or height 1 or less.
    void drawBody(juce::Graphics& g, juce::Button& button, juce::Colour bodyColour);

private:
    juce::Font font;
    float const cornerRadius;
};

} // namespace widgets
