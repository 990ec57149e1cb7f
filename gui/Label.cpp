/*
 * Sets up a label in black Arial 10 with a transparent outline, and changes its text only when the
 * new text differs from the shown one.
 */
#include "gui/Label.h"

#include "gui/WindowToolkit.h"

namespace widgets {

Label::Label(kvx::String const& text)
    : juce::Label({}, {})
{
    setColour(outlineColourId, juce::Colours::transparentWhite);
    setColour(textColourId, juce::Colours::black);
    setFont(wimo::GetFont("Arial", "plain", 10));
    SetText(text, false);
}

void Label::SetText(kvx::String const& text, bool notify)
{
    if (wimo::FromJuceString(getText()) == text)
        return;
    // The base label notifies listeners only when notify is true.
    setText(wimo::ToJuceString(text), notify ? juce::sendNotification : juce::dontSendNotification);
}

void Label::JustifyRight()
{
    setJustificationType(juce::Justification::centredRight);
}

} // namespace widgets
