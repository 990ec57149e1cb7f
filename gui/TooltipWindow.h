#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace widgets {

// The process's one tooltip window, kept alive by the information panels
// through a shared-resource pointer: grey, after 2.5 s of hovering.
class TooltipWindow : public juce::TooltipWindow {
public:
    TooltipWindow();
};

} // namespace widgets
