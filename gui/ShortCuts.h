#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace wimo {

// The key presses that the list widgets and panels test a key against.
class ShortCuts {
public:
    enum Type : int {
        closeWindow = 0,
        fullScreen,
        zoomIn,
        zoomOut,
        increaseFontSize,
        decreaseFontSize,
        defaultFontSize,
        keyA,
        keyS,
        keyL,
        keyV,
        selectAll,
        keyC,
        keyM,
        keyG,
        copy,
        paste,
        numTypes
    };

    ShortCuts() = delete;

    // False for a type outside the table.
    static bool CorrespondsTo(juce::KeyPress const& key, Type const& type);
};

} // namespace wimo
