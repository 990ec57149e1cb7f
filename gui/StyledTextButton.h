#pragma once

#include "common/String.h"
#include "gui/WindowToolkit.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace widgets {

// A JUCE text button that owns its look and feel; black text in both states.
template <typename LookAndFeelType>
class StyledTextButton : public juce::TextButton {
public:
    StyledTextButton(kvx::String const& text, bool clickingTogglesState)
    {
        setButtonText({});
        setClickingTogglesState(clickingTogglesState);
        setLookAndFeel(&lookAndFeel);
        setColour(textColourOffId, juce::Colours::black);
        setColour(textColourOnId, juce::Colours::black);
        setButtonText(wimo::ToJuceString(text));
    }

    ~StyledTextButton() override { setLookAndFeel(nullptr); }

    // Used from the next repaint on; the button's height never scales it.
    void SetFont(juce::Font const& font) { lookAndFeel.SetFont(font); }
    void SetTooltip(kvx::String const& text) { setTooltip(wimo::ToJuceString(text)); }

    LookAndFeelType& GetLookAndFeel() noexcept { return lookAndFeel; }

private:
    LookAndFeelType lookAndFeel;
};

} // namespace widgets
