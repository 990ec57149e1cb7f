#pragma once

#include "common/StringArray.h"
#include "gui/MagnifyingGlass.h"
#include "gui/TextEditor.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace widgets {

// A rounded text field with the placeholder "search" and a magnifying glass
// at its right end.
class SearchField : public juce::Component {
public:
    SearchField();
    ~SearchField() override;

    void SetFont(juce::Font const& font);
    bool IsEmpty() const;
    // Empties the text; with notify, the listeners hear of the change.
    void Reset(bool notify);
    // The text cut at every separator, empty pieces kept; none for an empty text.
    kvx::StringArray GetAllText(kvx::String const& separator) const;
    void AddListener(juce::TextEditor::Listener* listener);

    void resized() override;

    TextEditor& GetEditor() noexcept { return editor; }
    MagnifyingGlass& GetIcon() noexcept { return icon; }

private:
    TextEditor editor;
    MagnifyingGlass icon;
};

} // namespace widgets
