#pragma once

#include "gui/StyledButtonLookAndFeel.h"
#include "gui/StyledTextButton.h"

namespace widgets {

class PushButtonLookAndFeel : public StyledButtonLookAndFeel {
public:
    PushButtonLookAndFeel();
    // Dimmed when disabled; the blue "on" colour while held down.
    void drawButtonBackground(juce::Graphics& g, juce::Button& button, juce::Colour const& backgroundColour,
                              bool isMouseOverButton, bool isButtonDown) override;
};

// A rounded button that acts on each click.
class PushButton : public StyledTextButton<PushButtonLookAndFeel> {
public:
    using LookAndFeel = PushButtonLookAndFeel;
    explicit PushButton(kvx::String const& text);
};

} // namespace widgets
