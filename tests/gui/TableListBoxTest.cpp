/*
 * Exercises the table-based list widget, starting with its default row height, font and header. It
 * then covers font-size clamping and how the row height follows it, the Ctrl+A and Escape keys,
 * the order of selected lines and skipping a reload for equal items. The last tests cover row
 * colours and the text layout in a cell. The fixture's fill loads numbered path-like lines. Most
 * tests drive selection through GetTable() and read the results back through the widget.
 */
#include "GuiTestEnvironment.h"

#include "gui/TableListBox.h"

namespace {

using gui_testing::coloursAreClose;
using gui_testing::render;

class TableListBoxTest : public gui_testing::GuiTest {
protected:
    // Builds count lines "/line/0", "/line/1" and so on; two calls with the same count give equal
    // items, which the reload test relies on.
    void fill(widgets::TableListBox& list, int count)
    {
        std::vector<std::string> lines;
        for (int i = 0; i < count; ++i)
            lines.push_back("/line/" + std::to_string(i));
        list.SetItems(kvx::StringArray::FromCArray(lines));
    }
};

juce::KeyPress controlA()
{
    // The 'a' key with the control modifier; the third argument, the text character, is left as
    // zero.
    return juce::KeyPress('a', juce::ModifierKeys::ctrlModifier, 0);
}

juce::KeyPress escape(int modifiers = 0)
{
    return juce::KeyPress(juce::KeyPress::escapeKey, juce::ModifierKeys(modifiers), 0);
}

TEST_F(TableListBoxTest, ANewListIsEmptyWithRowsOfEighteenPixelsAndNoHeader)
{
    widgets::TableListBox list;
    EXPECT_EQ(0u, list.GetNumRows());
    EXPECT_EQ(18, list.GetTable().getRowHeight());
    EXPECT_FLOAT_EQ(13.0f, list.GetFontSize());
    EXPECT_EQ(0, list.GetTable().getHeaderHeight());
    list.SetItems(kvx::StringArray::FromCArray({"/a", "/b"}));
    list.GetTable().selectRow(0, false, false);
    // Passing false as deselectOthersFirst keeps row 0 selected, so two rows end up selected only
    // if multiple selection is on by default.
    list.GetTable().selectRow(1, false, false);
    EXPECT_EQ(2, list.GetTable().getNumSelectedRows());
    list.SetHeaderVisible(true);
    // Showing the header gives it 20 pixels and one column.
    EXPECT_EQ(20, list.GetTable().getHeaderHeight());
    EXPECT_EQ(1, list.GetTable().getHeader().getNumColumns(true));
}

TEST_F(TableListBoxTest, FontSizeIsClampedAndRowsFollowIt)
{
    struct Case {
        float size;
        float height;
        int rowHeight;
    };
    // Sizes clamp to the range 1 to 120. In every case here the row height is the integer part of
    // the size plus five: 13.7 gives 13 + 5 = 18, and 120 gives 125.
    Case const cases[] = {{0.5f, 1.0f, 6}, {500.0f, 120.0f, 125}, {13.7f, 13.7f, 18}, {1.0f, 1.0f, 6}};
    widgets::TableListBox list;
    for (Case const& c : cases) {
        list.SetFontSize(c.size);
        EXPECT_FLOAT_EQ(c.height, list.GetFontSize()) << c.size;
        EXPECT_EQ(c.rowHeight, list.GetTable().getRowHeight()) << c.size;
    }
    list.SetFontSize(1.0f);
    // Incrementing and decrementing stop at the same bounds, and one decrement from 120 gives 119,
    // with rows of 124 pixels.
    list.DecrementFontSize();
    EXPECT_FLOAT_EQ(1.0f, list.GetFontSize());
    list.SetFontSize(120.0f);
    list.IncrementFontSize();
    EXPECT_FLOAT_EQ(120.0f, list.GetFontSize());
    list.DecrementFontSize();
    EXPECT_FLOAT_EQ(119.0f, list.GetFontSize());
    EXPECT_EQ(124, list.GetTable().getRowHeight());
}

TEST_F(TableListBoxTest, ControlASelectsAllThenClears)
{
    widgets::TableListBox list;
    fill(list, 5);
    // Row 1 alone, then row 3 added, so two of five rows are selected before the first Ctrl+A.
    list.GetTable().selectRow(1, false, true);
    list.GetTable().selectRow(3, false, false);
    // The first Ctrl+A selects all five rows; pressed again with every row selected, it clears the
    // selection.
    EXPECT_TRUE(list.keyPressed(controlA()));
    EXPECT_EQ(5, list.GetTable().getNumSelectedRows());
    EXPECT_TRUE(list.keyPressed(controlA()));
    EXPECT_EQ(0, list.GetTable().getNumSelectedRows());

    widgets::TableListBox empty;
    // Ctrl+A is reported as handled even when there are no rows.
    EXPECT_TRUE(empty.keyPressed(controlA()));

    // With multiple selection off, Ctrl+A must leave just the one selected row.
    list.SetMultipleSelectionEnabled(false);
    list.GetTable().selectRow(2);
    list.keyPressed(controlA());
    EXPECT_EQ(1, list.GetTable().getNumSelectedRows());
}

TEST_F(TableListBoxTest, EscapeClearsASelectionAndOtherwiseGoesToTheTable)
{
    widgets::TableListBox list;
    fill(list, 3);
    // With nothing selected, Escape is not consumed and returns false, leaving the key to other
    // handlers.
    EXPECT_FALSE(list.keyPressed(escape()));
    list.GetTable().selectRow(2);
    // Escape with a modifier is not handled and leaves the selection alone.
    EXPECT_FALSE(list.keyPressed(escape(juce::ModifierKeys::shiftModifier)));
    EXPECT_EQ(1, list.GetTable().getNumSelectedRows());
    EXPECT_TRUE(list.keyPressed(escape()));
    EXPECT_EQ(0, list.GetTable().getNumSelectedRows());
}

TEST_F(TableListBoxTest, SelectedLinesComeInRowOrder)
{
    widgets::TableListBox list;
    fill(list, 5);
    // Row 3 is selected before row 1 so that GetSelected is seen to order by row, not by the order
    // of selection.
    list.GetTable().selectRow(3, false, true);
    list.GetTable().selectRow(1, false, false);
    EXPECT_EQ(kvx::StringArray::FromCArray({"/line/1", "/line/3"}), list.GetSelected());
    list.GetTable().deselectAllRows();
    EXPECT_EQ(0u, list.GetSelected().Size());
}

TEST_F(TableListBoxTest, EqualItemsAreNotReloaded)
{
    widgets::TableListBox list;
    list.setSize(200, 100);
    fill(list, 3);
    // Only a reload lays the table out again over the whole widget.
    list.GetTable().setBounds(0, 0, 10, 10);
    // Identical lines must leave the bounds set above untouched. One changed line lays the table
    // out again over the full 200 by 100 and keeps three rows.
    fill(list, 3);
    EXPECT_EQ(juce::Rectangle<int>(0, 0, 10, 10), list.GetTable().getBounds());
    list.SetItems(kvx::StringArray::FromCArray({"/line/0", "/line/1", "/changed"}));
    EXPECT_EQ(juce::Rectangle<int>(0, 0, 200, 100), list.GetTable().getBounds());
    EXPECT_EQ(3u, list.GetNumRows());
}

TEST_F(TableListBoxTest, RowsAlternateTheirColoursAndSelectionShowsAbove)
{
    widgets::TableListBox list;
    list.setSize(200, 100);
    fill(list, 4);
    list.GetTable().selectRow(3);
    juce::Image const image = render(list);
    // Rows are drawn over the list's half-transparent white.
    juce::Colour const background = juce::Colours::white.withAlpha(0.5f);
    // Each row fill is half-transparent, so it is composited over the background just as render
    // draws it.
    juce::Colour const even = background.overlaidWith(juce::Colour(0xbfffffff));
    juce::Colour const odd = background.overlaidWith(juce::Colour(0xbfedf3fe));
    juce::Colour const selected = background.overlaidWith(juce::Colour(0xbf3875d7));
    int const x = 150;
    // Centre of a row: one pixel from the top, then 18 pixels per row, then half a row; row 3 is
    // at 1 + 54 + 9 = 64.
    auto rowPixel = [&](int row) { return image.getPixelAt(x, 1 + row * 18 + 9); };
    EXPECT_TRUE(coloursAreClose(even, rowPixel(0)));
    EXPECT_TRUE(coloursAreClose(odd, rowPixel(1)));
    EXPECT_TRUE(coloursAreClose(even, rowPixel(2)));
    EXPECT_TRUE(coloursAreClose(selected, rowPixel(3)));
}

TEST_F(TableListBoxTest, TextStartsThreePixelsInAndALongLineEndsInAnEllipsis)
{
    widgets::TableListBox list;
    list.setSize(120, 40);
    list.SetItems(kvx::StringArray::FromCArray({"/short", "/a/very/long/address/that/cannot/fit/in/the/cell"}));
    juce::Image const image = render(list);
    // The first cell starts one pixel in; its ink must begin between 3 and 5 pixels in, allowing
    // for the left edge of the first glyph.
    juce::Rectangle<int> const first = gui_testing::darkArea(image.getClippedImage({1, 1, 110, 18}));
    EXPECT_GE(first.getX(), 3);
    EXPECT_LE(first.getX(), 5);
    // The long line is cut before the separator at the cell's right edge,
    // with the three dots of the ellipsis at its end.
    juce::Image const second = image.getClippedImage({1, 19, 118, 18});
    juce::Rectangle<int> const text = gui_testing::darkArea(second);
    // Ink must stop at least three pixels short of the right edge of the 118-pixel crop.
    EXPECT_LE(text.getRight(), 118 - 3);
    // The last eight columns hold the dots: ink no higher than that of the
    // rightmost column, which a cut letter would have.
    auto inkedRows = [&](int px) {
        // Rows of column px that hold dark, mostly opaque pixels. The range starts empty and
        // widens with each inked row, and it stays empty for a blank column.
        juce::Range<int> rows;
        for (int py = 0; py < second.getHeight(); ++py) {
            juce::Colour const c = second.getPixelAt(px, py);
            if (c.getAlpha() > 128 && c.getBrightness() < 0.5f)
                rows = rows.isEmpty() ? juce::Range<int>(py, py + 1) : rows.getUnionWith(py);
        }
        return rows;
    };
    juce::Range<int> const dot = inkedRows(text.getRight() - 1);
    // The rightmost inked column must be a dot at most two rows tall; a cut letter would be
    // taller.
    ASSERT_LE(dot.getLength(), 2);
    for (int px = text.getRight() - 8; px < text.getRight(); ++px) {
        juce::Range<int> const rows = inkedRows(px);
        // In the last eight columns, no ink may start above the dot's top row; a blank column
        // passes.
        EXPECT_TRUE(rows.isEmpty() || rows.getStart() >= dot.getStart()) << px;
    }
}

} // namespace
