/*
 * Sets up the widget's text editor, which owns its look-and-feel and passes text to and from the
 * host string type through the toolkit's UTF-8 helpers. The look-and-feel sets the editor's
 * colours once. Its outline method then chooses the colour and thickness each time it paints.
 */
#include "gui/TextEditor.h"

#include "gui/WindowToolkit.h"

#include <algorithm>

namespace widgets {

TextEditor::LookAndFeel::LookAndFeel()
{
    // A transparent background and shadow let the parent show through, so only the outline marks
    // the field.
    setColour(juce::TextEditor::backgroundColourId, juce::Colours::transparentWhite);
    setColour(juce::TextEditor::highlightColourId, juce::Colours::blue.withAlpha(0.25f));
    setColour(juce::TextEditor::highlightedTextColourId, juce::Colours::black);
    setColour(juce::TextEditor::outlineColourId, juce::Colours::black);
    setColour(juce::TextEditor::focusedOutlineColourId, juce::Colours::grey);
    setColour(juce::TextEditor::shadowColourId, juce::Colours::transparentWhite);
}

void TextEditor::LookAndFeel::drawTextEditorOutline(juce::Graphics& g, int width, int height,
                                                    juce::TextEditor& editor)
{
    if (!editor.isEnabled())
        return;
    // With rounded corners, a 100×20 editor is outlined in the rectangle at (2,2), 96×16. The max
    // with 0 stops a field narrower than 4 pixels from getting a negative size.
    int const inset = cornerSize > 0.0f ? 2 : 0;
    juce::Rectangle<float> const area(static_cast<float>(inset), static_cast<float>(inset),
                                      static_cast<float>(std::max(0, width - 2 * inset)),
                                      static_cast<float>(std::max(0, height - 2 * inset)));
    // hasKeyboardFocus(true) also counts focus held by a child. A focused read-only field keeps
    // the plain outline.
    bool const editing = editor.hasKeyboardFocus(true) && !editor.isReadOnly();
    g.setColour(editor.findColour(editing ? juce::TextEditor::focusedOutlineColourId
                                          : juce::TextEditor::outlineColourId,
                                  false));
    g.drawRoundedRectangle(area, cornerSize, editing ? 2.0f : 1.0f);
}

TextEditor::TextEditor(kvx::String const& placeholder)
    : juce::TextEditor({}, 0)
{
    setText({});
    setFont(wimo::GetFont("Arial", "plain", 12));
    setTextToShowWhenEmpty(wimo::ToJuceString(placeholder), juce::Colours::black);
    // Multi-line without word wrap. Because Return makes no new line, typing never adds a line
    // break.
    setMultiLine(true, false);
    setReturnKeyStartsNewLine(false);
    setScrollbarsShown(false);
    setPopupMenuEnabled(false);
    setLookAndFeel(&lookAndFeel);
}

TextEditor::~TextEditor()
{
    // The member look-and-feel is destroyed before the base editor that points at it, so the
    // editor is detached from it first.
    setLookAndFeel(nullptr);
}

void TextEditor::SetText(kvx::String const& text, bool notify)
{
    setText(wimo::ToJuceString(text), notify);
}

kvx::String TextEditor::GetText() const
{
    return wimo::FromJuceString(getText());
}

} // namespace widgets
