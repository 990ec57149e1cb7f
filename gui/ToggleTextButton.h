#pragma once

#include "gui/StyledButtonLookAndFeel.h"
#include "gui/StyledTextButton.h"

namespace widgets {

class ToggleTextButtonLookAndFeel : public StyledButtonLookAndFeel {
public:
    ToggleTextButtonLookAndFeel();
    // Dimmed when disabled, lighter under the mouse, contrasting while held down.
    void drawButtonBackground(juce::Graphics& g, juce::Button& button, juce::Colour const& backgroundColour,
                              bool isMouseOverButton, bool isButtonDown) override;
};

// A square-cornered button that flips between off and on at each click,
// painted from a cached image unless it changed.
class ToggleTextButton : public StyledTextButton<ToggleTextButtonLookAndFeel> {
public:
    using LookAndFeel = ToggleTextButtonLookAndFeel;
    explicit ToggleTextButton(kvx::String const& text);
};

} // namespace widgets
