/*
 * Pairs a text editor with a magnifying glass icon at its right and passes the editor's text,
 * reset, font and listeners through.
 */
#include "gui/SearchField.h"

#include "gui/WindowToolkit.h"

#include <algorithm>

namespace widgets {

SearchField::SearchField()
    : editor(kvx::String())
{
    editor.setTextToShowWhenEmpty("search", juce::Colour(0x7f000000));
    // The corner size is set on the editor's own look and feel, and the repaint shows the change.
    editor.GetLookAndFeel().SetCornerSize(8.0f);
    editor.repaint();
    editor.setFont(wimo::GetFont("Arial", "plain", 13));
    addAndMakeVisible(icon);
    addAndMakeVisible(editor);
}

SearchField::~SearchField() = default;

void SearchField::SetFont(juce::Font const& font)
{
    editor.setFont(font);
}

bool SearchField::IsEmpty() const
{
    return editor.isEmpty();
}

void SearchField::Reset(bool notify)
{
    editor.setText({}, notify);
}

kvx::StringArray SearchField::GetAllText(kvx::String const& separator) const
{
    kvx::String const text = editor.GetText();
    // An empty text gives an empty array directly, without splitting.
    if (text.IsEmpty())
        return {};
    return kvx::StringArray::SplitString(text, separator, true);
}

void SearchField::AddListener(juce::TextEditor::Listener* listener)
{
    editor.addListener(listener);
}

void SearchField::resized()
{
    int const w = getWidth();
    int const h = getHeight();
    // For a field 200 by 24, side is 24 and the editor is 181 wide. The icon is then a 16-pixel
    // square at x 181, 4 pixels from the top.
    int const side = std::min(w, h);
    int const editorWidth = w - side + 5;
    editor.setBounds(0, 0, editorWidth, h);
    icon.setBounds(editorWidth, 4, side - 8, side - 8);
}

} // namespace widgets
