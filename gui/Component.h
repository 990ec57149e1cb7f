#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace wimo {

// The base of every panel: it draws with JUCE's third look and feel unless it
// installs another one.
class Component : public juce::Component {
public:
    Component();
    ~Component() override;

private:
    juce::LookAndFeel_V3 lookAndFeel;
};

} // namespace wimo
