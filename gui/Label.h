#pragma once

#include "common/String.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace widgets {

// A one-line text display in black Arial 10.
class Label : public juce::Label {
public:
    explicit Label(kvx::String const& text);

    // Nothing happens, not even a notification, when the text is already shown.
    void SetText(kvx::String const& text, bool notify);
    void SetFont(juce::Font const& font) { setFont(font); }
    void JustifyRight();
};

} // namespace widgets
