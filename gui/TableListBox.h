#pragma once

#include "common/StringArray.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>

namespace widgets {

// A one-column list of text lines with alternating row colours, one or many
// selected rows, a font size the user can step and select-all and
// clear-selection keys. The widget is the model of the JUCE table it holds.
class TableListBox : public juce::Component, private juce::TableListBoxModel {
public:
    TableListBox();
    ~TableListBox() override;

    void SetClickingTogglesRowSelection(bool shouldToggle);
    void SetMultipleSelectionEnabled(bool shouldBeEnabled);
    void SetHeaderVisible(bool shouldBeVisible);
    // Clamped to 1 ... 120; rows are the height's whole part plus 5 pixels high.
    void SetFontSize(float size);
    void IncrementFontSize();
    void DecrementFontSize();
    // An array equal to the one shown changes nothing: no reload, no repaint.
    void SetItems(kvx::StringArray const& newItems);
    // The selected rows' strings in ascending row order.
    kvx::StringArray GetSelected() const;
    uint32_t GetNumRows() const;

    float GetFontSize() const noexcept { return font.getHeight(); }
    juce::TableListBox& GetTable() noexcept { return table; }

    bool keyPressed(juce::KeyPress const& key) override;
    void resized() override;

private:
    int getNumRows() override;
    void paintRowBackground(juce::Graphics& g, int rowNumber, int width, int height, bool rowIsSelected) override;
    void paintCell(juce::Graphics& g, int rowNumber, int columnId, int width, int height, bool rowIsSelected) override;
    void backgroundClicked(juce::MouseEvent const& event) override;
    void cellDoubleClicked(int rowNumber, int columnId, juce::MouseEvent const& event) override;
    void selectedRowsChanged(int lastRowSelected) override;

    juce::LookAndFeel_V3 lookAndFeel;
    bool multipleSelection = false;
    juce::TableListBox table;
    kvx::StringArray items;
    juce::Font font;
    juce::Colour selectedRowColour;
    juce::Colour evenRowColour;
    juce::Colour oddRowColour;
    juce::Colour textColour;
};

} // namespace widgets
