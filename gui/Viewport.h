#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace widgets {

// A scrolling view with thin scroll bars shown only when the content needs
// them, and no scrolling in a direction without one.
class Viewport : public juce::Viewport {
public:
    Viewport();
};

} // namespace widgets
