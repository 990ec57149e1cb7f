#pragma once

// What every window test needs: a display of its own (a bare Xvfb started for
// the test program), JUCE's GUI layer on the test's main thread, which is the
// message thread, and a check that no JUCE assertion fired during a test.

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <string>

namespace gui_testing {

// The X display the suite's Xvfb serves, such as ":12".
std::string displayName();

// Runs the messages and window-system events that are waiting.
void pump();
// Pumps until the condition holds; false when it still does not after a
// generous bound (a safety net for a broken test, not a timing check).
bool pumpUntil(std::function<bool()> const& condition);

// Pumps until the window is mapped on the display and has been painted there
// since; false when it still is not after the same bound as pumpUntil.
bool pumpUntilPainted(juce::Component& window);

// A click on the button, delivered as JUCE delivers it: through the message loop.
void click(juce::Button& button);

// A key typed on the X server's keyboard (an X key symbol such as XK_w) with
// JUCE's modifier flags held: it reaches the window that has the focus.
void typeKey(unsigned long keySymbol, int modifiers = 0);

// The component drawn into an image of its own size, as it would be on screen.
juce::Image render(juce::Component& component);

void savePng(juce::Image const& image, std::string const& path);

// Whether every channel (alpha, red, green, blue) is within the tolerance.
::testing::AssertionResult coloursAreClose(juce::Colour expected, juce::Colour actual, int tolerance = 4);

// The bounding box of the pixels darker than the threshold (text, outlines).
juce::Rectangle<int> darkArea(juce::Image const& image, int threshold = 100);

// The JUCE assertion messages logged since the last call.
std::string assertionsOfThisTest();

// The fixture of every window test: it fails a test during which JUCE asserted.
class GuiTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
};

} // namespace gui_testing
