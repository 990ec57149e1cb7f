/*
 * Builds an unnamed viewport with 8-pixel scroll bars.
 */
#include "gui/Viewport.h"

namespace widgets {

Viewport::Viewport()
    : juce::Viewport(juce::String())
{
    setScrollBarThickness(8);
    setScrollBarsShown(true, true, false, false);
}

} // namespace widgets
