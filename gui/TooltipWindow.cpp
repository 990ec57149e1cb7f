/*
 * Builds the tooltip window with no parent; 2500 ms replaces the initial 700.
 */
#include "gui/TooltipWindow.h"

namespace widgets {

TooltipWindow::TooltipWindow()
    : juce::TooltipWindow(nullptr, 700)
{
    setMillisecondsBeforeTipAppears(2500);
    setColour(backgroundColourId, juce::Colours::grey);
}

} // namespace widgets
