/*
 * Checks the shortcut table through ShortCuts::CorrespondsTo, which tells whether a key press with
 * its modifiers is a given shortcut type. The cases show that modifiers must match exactly, except
 * where a type accepts several forms of the key. A type value outside the table matches no key.
 */
#include "GuiTestEnvironment.h"

#include "gui/ShortCuts.h"

namespace {

class ShortCutsTest : public gui_testing::GuiTest {};
using wimo::ShortCuts;

// Builds a key press from a key code and modifier flags, with no text character.
juce::KeyPress press(int keyCode, int modifiers = 0)
{
    return juce::KeyPress(keyCode, juce::ModifierKeys(modifiers), 0);
}

constexpr int shift = juce::ModifierKeys::shiftModifier;
constexpr int control = juce::ModifierKeys::ctrlModifier;
constexpr int alt = juce::ModifierKeys::altModifier;

TEST_F(ShortCutsTest, ShortCutsMatchTheirKeysAndModifiersExactly)
{
    struct Case {
        juce::KeyPress key;
        // Kept as an int and cast to ShortCuts::Type at the check.
        int type;
        bool matches;
    };
    // Plus matches with or without shift and on the number pad, but with control it is zoom in, as
    // control with comma is; minus must be pressed without shift. Closing needs control or the
    // command flag, with either letter case, and nothing more. Copy with shift added is no longer
    // copy, and a plain a is its own type.
    Case const cases[] = {
        {press('+'), ShortCuts::increaseFontSize, true},
        {press('+', shift), ShortCuts::increaseFontSize, true},
        {press(juce::KeyPress::numberPadAdd), ShortCuts::increaseFontSize, true},
        {press('+', control), ShortCuts::increaseFontSize, false},
        {press('+', control), ShortCuts::zoomIn, true},
        {press(',', control), ShortCuts::zoomIn, true},
        {press('-'), ShortCuts::decreaseFontSize, true},
        {press('-', shift), ShortCuts::decreaseFontSize, false},
        {press('w', control), ShortCuts::closeWindow, true},
        {press('W', juce::ModifierKeys::commandModifier), ShortCuts::closeWindow, true},
        {press('w'), ShortCuts::closeWindow, false},
        {press('w', control | alt), ShortCuts::closeWindow, false},
        {press('a', control), ShortCuts::selectAll, true},
        {press('a'), ShortCuts::selectAll, false},
        {press('a'), ShortCuts::keyA, true},
        {press('c', control), ShortCuts::copy, true},
        {press('c', control | shift), ShortCuts::copy, false},
        {press('v', control), ShortCuts::paste, true},
        {press('='), ShortCuts::defaultFontSize, true},
    };
    for (Case const& c : cases)
        EXPECT_EQ(c.matches, ShortCuts::CorrespondsTo(c.key, static_cast<ShortCuts::Type>(c.type)))
            << c.key.getTextDescription() << " type " << c.type;
}

TEST_F(ShortCutsTest, ATypeOutsideTheTableMatchesNoKey)
{
    for (juce::KeyPress const& key : {press('w', control), press('+'), press('a'), press('c', control)}) {
        // 17 and -1 lie outside the table's types, so neither may match any of these presses.
        EXPECT_FALSE(ShortCuts::CorrespondsTo(key, static_cast<ShortCuts::Type>(17)));
        EXPECT_FALSE(ShortCuts::CorrespondsTo(key, static_cast<ShortCuts::Type>(-1)));
    }
}

} // namespace
