/*
 * Holds a fixed table of the key presses that each shortcut type accepts and checks one key press
 * against the row for its type.
 */
#include "gui/ShortCuts.h"

#include <array>

namespace wimo {

namespace {

struct Press {
    int keyCode;
    int modifiers;
};

// Up to three presses per type; a key code of 0 ends a row early.
using Row = std::array<Press, 3>;

constexpr int none = 0;
constexpr int shift = juce::ModifierKeys::shiftModifier;
constexpr int control = juce::ModifierKeys::ctrlModifier;
constexpr int command = juce::ModifierKeys::commandModifier;

Row const& rowFor(int type)
{
    // Rows are listed in the enum's order, so a new type needs its row at the same place. Presses
    // a row does not list are zero-initialised, which the zero key code check relies on. zoomIn,
    // for example, accepts Ctrl with numpad plus, with '+' or with ','.
    static std::array<Row, ShortCuts::numTypes> const table {{
        {{{'w', control}, {'w', command}}},
        {{{'f', control}, {'f', command}}},
        {{{juce::KeyPress::numberPadAdd, control}, {'+', control}, {',', control}}},
        {{{juce::KeyPress::numberPadSubtract, control}, {'-', control}}},
        {{{juce::KeyPress::numberPadAdd, none}, {'+', none}, {'+', shift}}},
        {{{juce::KeyPress::numberPadSubtract, none}, {'-', none}}},
        {{{juce::KeyPress::numberPadEquals, none}, {'=', none}}},
        {{{'a', none}}},
        {{{'s', none}}},
        {{{'l', none}}},
        {{{'v', none}}},
        {{{'a', control}, {'a', command}}},
        {{{'c', none}}},
        {{{'m', none}}},
        {{{'g', none}}},
        {{{'c', control}, {'c', command}}},
        {{{'v', control}, {'v', command}}},
    }};
    return table[static_cast<size_t>(type)];
}

} // namespace

bool ShortCuts::CorrespondsTo(juce::KeyPress const& key, Type const& type)
{
    int const index = static_cast<int>(type);
    // Guards the table lookup against a value cast into Type from outside its range, numTypes
    // included.
    if (index < 0 || index >= numTypes)
        return false;
    for (Press const& press : rowFor(index)) {
        if (press.keyCode == 0)
            break;
        // A press in the table is built with the listed key code, its modifiers and a text
        // character of 0, then compared to the key.
        if (key == juce::KeyPress(press.keyCode, juce::ModifierKeys(press.modifiers), 0))
            return true;
    }
    return false;
}

} // namespace wimo
