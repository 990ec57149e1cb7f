#pragma once

#include "common/String.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace widgets {

// A text field with a placeholder, drawn with a thin outline that thickens
// and turns grey while the field is being edited.
class TextEditor : public juce::TextEditor {
public:
    class LookAndFeel : public juce::LookAndFeel_V3 {
    public:
        LookAndFeel();
        // Nothing when disabled; inset by 2 pixels when the corners are rounded.
        void drawTextEditorOutline(juce::Graphics& g, int width, int height, juce::TextEditor& editor) override;
        void SetCornerSize(float size) noexcept { cornerSize = size; }
        float GetCornerSize() const noexcept { return cornerSize; }

    private:
        float cornerSize = 0.0f;
    };

    explicit TextEditor(kvx::String const& placeholder);
    ~TextEditor() override;

    void SetText(kvx::String const& text, bool notify);
    kvx::String GetText() const;

    LookAndFeel& GetLookAndFeel() noexcept { return lookAndFeel; }

private:
    LookAndFeel lookAndFeel;
};

} // namespace widgets
