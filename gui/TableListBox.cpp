/*
 * Wraps a one-column JUCE table as a list of strings. It is the table's own model: it paints
 * striped rows with text from items and adds font sizing and keyboard handling. SetItems replaces
 * the strings and refreshes the table. The font size sets the row height, and GetSelected maps
 * selected rows back to strings. By default a click toggles a row's selection and several rows may
 * be selected.
 */
#include "gui/TableListBox.h"

#include "gui/ShortCuts.h"
#include "gui/WindowToolkit.h"

#include <algorithm>

namespace widgets {

namespace {

constexpr float smallestFont = 1.0f;
constexpr float largestFont = 120.0f;
constexpr int rowPadding = 5;
constexpr int headerHeight = 20;

} // namespace

TableListBox::TableListBox()
    : table({}, nullptr)
    , selectedRowColour(juce::Colour(0xff3875d7).withAlpha(0.75f))
    , evenRowColour(juce::Colours::white.withAlpha(0.75f))
    , oddRowColour(juce::Colour(0xffedf3fe).withAlpha(0.75f))
    , textColour(juce::Colours::black)
{
    table.setClickingTogglesRowSelection(true);
    SetMultipleSelectionEnabled(true);
    table.setColour(juce::ListBox::outlineColourId, juce::Colours::grey);
    table.setColour(juce::ListBox::backgroundColourId, juce::Colours::white.withAlpha(0.5f));
    table.setOutlineThickness(1);
    // The header stays hidden until SetHeaderVisible gives it 20 pixels. The row height of 18
    // equals a 13-point font plus the 5-pixel padding that SetFontSize uses.
    table.setHeaderHeight(0);
    table.setRowHeight(18);
    table.setModel(this);

    int const columnFlags = juce::TableHeaderComponent::visible | juce::TableHeaderComponent::draggable
                            | juce::TableHeaderComponent::appearsOnColumnMenu;
    // The single column starts 30 wide with a 20-pixel minimum; stretch-to-fit then makes it fill
    // the table's width.
    table.getHeader().addColumn({}, 1, 30, 20, -1, columnFlags, -1);
    table.getHeader().setStretchToFitActive(true);

    font = wimo::GetFont("Arial", "plain", 13);
    repaint();

    // The scroll bars get the look and feel separately from the table.
    table.setLookAndFeel(&lookAndFeel);
    table.getVerticalScrollBar().setLookAndFeel(&lookAndFeel);
    table.getHorizontalScrollBar().setLookAndFeel(&lookAndFeel);

    addAndMakeVisible(table);
    table.updateContent();
    setWantsKeyboardFocus(true);
}

TableListBox::~TableListBox()
{
    // The look and feel is detached from all three and the model cleared, so the table neither
    // draws with nor calls back into this object while it is destroyed.
    table.getVerticalScrollBar().setLookAndFeel(nullptr);
    table.getHorizontalScrollBar().setLookAndFeel(nullptr);
    table.setLookAndFeel(nullptr);
    table.setModel(nullptr);
}

void TableListBox::SetClickingTogglesRowSelection(bool shouldToggle)
{
    table.setClickingTogglesRowSelection(shouldToggle);
}

void TableListBox::SetMultipleSelectionEnabled(bool shouldBeEnabled)
{
    multipleSelection = shouldBeEnabled;
    table.setMultipleSelectionEnabled(shouldBeEnabled);
}

void TableListBox::SetHeaderVisible(bool shouldBeVisible)
{
    table.setHeaderHeight(shouldBeVisible ? headerHeight : 0);
}

void TableListBox::SetFontSize(float size)
{
    // Sizes outside 1 to 120 are clamped. The row height truncates the font height and adds 5, so
    // 13.7 gives rows of 18.
    float const height = std::clamp(size, smallestFont, largestFont);
    font.setHeight(height);
    table.setRowHeight(static_cast<int>(height) + rowPadding);
    repaint();
}

void TableListBox::IncrementFontSize()
{
    // Steps of one point, stopping at the clamp limits.
    SetFontSize(font.getHeight() + 1.0f);
}

void TableListBox::DecrementFontSize()
{
    SetFontSize(font.getHeight() - 1.0f);
}

void TableListBox::SetItems(kvx::StringArray const& newItems)
{
    // Equal items skip the refresh and the repaint.
    if (newItems == items)
        return;
    items = newItems;
    table.updateContent();
    table.setBounds(getLocalBounds());
    repaint();
}

kvx::StringArray TableListBox::GetSelected() const
{
    kvx::StringArray selected;
    juce::SparseSet<int> const rows = table.getSelectedRows();
    for (int i = 0; i < rows.size(); ++i) {
        int const row = rows[i];
        // Row numbers outside the current items are skipped.
        if (row >= 0 && static_cast<unsigned long>(row) < items.Size())
            selected.PushBack(items[static_cast<unsigned long>(row)]);
    }
    return selected;
}

uint32_t TableListBox::GetNumRows() const
{
    return static_cast<uint32_t>(items.Size());
}

bool TableListBox::keyPressed(juce::KeyPress const& key)
{
    // Select-all toggles: with every row selected it clears the selection, and otherwise it
    // selects rows 0 to count − 1. With no items both counts are 0, so it only clears.
    if (multipleSelection && wimo::ShortCuts::CorrespondsTo(key, wimo::ShortCuts::selectAll)) {
        int const count = static_cast<int>(items.Size());
        if (table.getNumSelectedRows() != count)
            table.selectRangeOfRows(0, count - 1, false);
        else
            table.deselectAllRows();
        return true;
    }
    juce::ModifierKeys const mods = key.getModifiers();
    // Only a bare Escape clears the selection, and only when something is selected; any other key
    // goes to the table.
    bool const plainEscape = key.getKeyCode() == juce::KeyPress::escapeKey && !mods.isShiftDown()
                             && !mods.isCtrlDown() && !mods.isAltDown() && !mods.isCommandDown();
    if (plainEscape && table.getNumSelectedRows() > 0) {
        table.deselectAllRows();
        return true;
    }
    return table.keyPressed(key);
}

void TableListBox::resized()
{
    table.setBounds(getLocalBounds());
}

int TableListBox::getNumRows()
{
    return static_cast<int>(items.Size());
}

void TableListBox::paintRowBackground(juce::Graphics& g, int rowNumber, int width, int height, bool rowIsSelected)
{
    // Selection overrides the stripes. Odd rows get oddRowColour and even rows evenRowColour.
    juce::Colour const colour = rowIsSelected ? selectedRowColour
                                : (rowNumber % 2 != 0) ? oddRowColour
                                                       : evenRowColour;
    g.setColour(colour);
    g.fillRect(0, 0, width, height);
}

void TableListBox::paintCell(juce::Graphics& g, int rowNumber, int, int width, int height, bool)
{
    // The table may ask for rows beyond the items; those cells stay blank.
    if (rowNumber < 0 || static_cast<unsigned long>(rowNumber) >= items.Size())
        return;
    g.setFont(font);
    g.setColour(textColour);
    // The text is inset 3 pixels on each side and truncated to fit. A faint 1-pixel line marks the
    // cell's right edge.
    g.drawText(wimo::ToJuceString(items[static_cast<unsigned long>(rowNumber)]), 3, 0, width - 6, height,
               juce::Justification::centredLeft, true);
    g.setColour(juce::Colours::black.withAlpha(0.2f));
    g.fillRect(width - 1, 0, 1, height);
}

void TableListBox::backgroundClicked(juce::MouseEvent const&)
{
    // A click below the last row clears the selection.
    table.deselectAllRows();
}

// Double-clicks and selection changes add nothing beyond what the table itself does.
void TableListBox::cellDoubleClicked(int, int, juce::MouseEvent const&)
{
}

void TableListBox::selectedRowsChanged(int)
{
}

} // namespace widgets
