/*
 * Renders and drives the label, text editor, search field and magnifying-glass icon. The label
 * tests cover its font, colour, justification and change notifications. The editor tests cover
 * Return handling and the outline. The search field tests cover the placeholder, the layout, text
 * splitting and notifications on reset, and a last test covers an icon given non-SVG source. The
 * two listener structs count callbacks, and pump runs before each count is read so that queued
 * notifications arrive.
 */
#include "GuiTestEnvironment.h"

#include "gui/Label.h"
#include "gui/SearchField.h"
#include "gui/TextEditor.h"

namespace {

using gui_testing::darkArea;
using gui_testing::pump;
using gui_testing::render;

class TextWidgetsTest : public gui_testing::GuiTest {};

// Counts labelTextChanged callbacks to show when SetText notifies.
struct LabelChanges : juce::Label::Listener {
    int count = 0;
    void labelTextChanged(juce::Label*) override { ++count; }
};

// Counts an editor's text changes and Return presses separately.
struct EditorEvents : juce::TextEditor::Listener {
    int changes = 0;
    int returns = 0;
    void textEditorTextChanged(juce::TextEditor&) override { ++changes; }
    void textEditorReturnKeyPressed(juce::TextEditor&) override { ++returns; }
};

TEST_F(TextWidgetsTest, ALabelShowsBlackArialTenLeftAlignedUntilJustifiedRight)
{
    widgets::Label label("12 elements");
    label.setSize(200, 18);
    EXPECT_EQ(juce::String("12 elements"), label.getText());
    EXPECT_FLOAT_EQ(10.0f, label.getFont().getHeight());
    EXPECT_EQ(juce::Colours::black, label.findColour(juce::Label::textColourId));

    // Dark area of the left-aligned text; its width is compared after right justification.
    juce::Rectangle<int> const left = darkArea(render(label));
    EXPECT_LT(left.getX(), 10);
    label.JustifyRight();
    juce::Rectangle<int> const right = darkArea(render(label));
    EXPECT_GT(right.getRight(), 190);
    // A width within one pixel shows the text only moved and was not resized.
    EXPECT_NEAR(left.getWidth(), right.getWidth(), 1);
}

TEST_F(TextWidgetsTest, ALabelGivenTheTextItShowsSendsNoNotification)
{
    widgets::Label label("same");
    LabelChanges changes;
    label.addListener(&changes);
    // Giving the same text with notification requested must not fire a callback.
    label.SetText("same", true);
    pump();
    EXPECT_EQ(0, changes.count);
    label.SetText("other", true);
    pump();
    EXPECT_EQ(1, changes.count);
    // false suppresses the notification even when the text changes.
    label.SetText("quiet", false);
    pump();
    EXPECT_EQ(1, changes.count);
    label.removeListener(&changes);
}

TEST_F(TextWidgetsTest, ReturnInAnEditorIsReportedAndInsertsNoLineBreak)
{
    widgets::TextEditor editor("name");
    editor.setSize(130, 20);
    EditorEvents events;
    editor.addListener(&events);
    editor.SetText("untitled", false);
    editor.moveCaretToEnd();
    // Return must be consumed, yet the text must stay as it was, with no line break added.
    EXPECT_TRUE(editor.keyPressed(juce::KeyPress(juce::KeyPress::returnKey)));
    pump();
    EXPECT_EQ(kvx::String("untitled"), editor.GetText());
    EXPECT_EQ(1, events.returns);
    editor.removeListener(&events);
}

TEST_F(TextWidgetsTest, AnEditorOutlineIsThinBlackAtRestAndAbsentWhenDisabled)
{
    widgets::TextEditor editor("");
    editor.setSize(130, 20);
    // A one-pixel line along the edge, half in the top pixel row.
    juce::Colour const edge = render(editor).getPixelAt(60, 0);
    EXPECT_GT(edge.getAlpha(), 100);
    EXPECT_LT(edge.getBrightness(), 0.1f);
    // Two rows in, the editor is fully transparent, so the outline is a single thin line.
    EXPECT_EQ(0, render(editor).getPixelAt(60, 2).getAlpha());
    editor.setEnabled(false);
    // Disabling removes the outline altogether.
    EXPECT_EQ(0, render(editor).getPixelAt(60, 0).getAlpha());
}

TEST_F(TextWidgetsTest, AnEmptySearchFieldShowsItsPlaceholderAtHalfOpacity)
{
    widgets::SearchField field;
    field.setSize(200, 24);
    EXPECT_TRUE(field.IsEmpty());
    // Inside the outline, where only the placeholder is drawn: black at half
    // opacity, whose strongest pixels come near alpha 127 and never much above.
    juce::Image const image = render(field).getClippedImage({8, 6, 130, 12});
    int strongest = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            strongest = std::max(strongest, static_cast<int>(image.getPixelAt(x, y).getAlpha()));
    // A strongest alpha between 90 and 140 brackets half opacity without requiring an exact
    // anti-aliased value.
    EXPECT_GT(strongest, 90);
    EXPECT_LT(strongest, 140);
}

TEST_F(TextWidgetsTest, SearchFieldLaysOutItsEditorAndIcon)
{
    widgets::SearchField field;
    field.setSize(200, 24);
    // On a 200 by 24 field the editor takes the left 181 pixels, and the 16-pixel icon sits at x
    // 181, centred at y 4, leaving 3 pixels on the right.
    EXPECT_EQ(juce::Rectangle<int>(0, 0, 181, 24), field.GetEditor().getBounds());
    EXPECT_EQ(juce::Rectangle<int>(181, 4, 16, 16), field.GetIcon().getBounds());
    EXPECT_TRUE(field.GetIcon().HasIcon());
    EXPECT_FALSE(darkArea(render(field.GetIcon())).isEmpty());
}

TEST_F(TextWidgetsTest, SearchTextSplitsAtEverySeparatorKeepingEmptyPieces)
{
    widgets::SearchField field;
    // An empty field gives no pieces at all, not one empty piece.
    EXPECT_EQ(0u, field.GetAllText(" ").Size());
    field.GetEditor().SetText("a  b", false);
    // Two separators in a row give an empty piece between them, so "a  b" yields a, an empty
    // piece, and b.
    EXPECT_EQ(kvx::StringArray::FromCArray({"a", "", "b"}), field.GetAllText(" "));
}

TEST_F(TextWidgetsTest, ResetTellsTheListenersOnlyWhenAsked)
{
    widgets::SearchField field;
    EditorEvents events;
    field.AddListener(&events);
    field.GetEditor().SetText("dsp", false);
    pump();
    // The changes from setting the text are discarded so that only the notification from Reset is
    // counted.
    events.changes = 0;
    field.Reset(true);
    pump();
    EXPECT_TRUE(field.IsEmpty());
    EXPECT_EQ(1, events.changes);

    field.GetEditor().SetText("dsp", false);
    pump();
    // Reset(false) clears the text without notifying, so the count stays at one.
    field.Reset(false);
    pump();
    EXPECT_TRUE(field.IsEmpty());
    EXPECT_EQ(1, events.changes);
    field.GetEditor().removeListener(&events);
}

TEST_F(TextWidgetsTest, AnIconThatIsNoSvgPaintsNothing)
{
    // Source that is not SVG leaves HasIcon false, and painting then draws no pixel.
    widgets::MagnifyingGlass icon("no svg at all");
    icon.setSize(16, 16);
    EXPECT_FALSE(icon.HasIcon());
    juce::Image const image = render(icon);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            EXPECT_EQ(0, image.getPixelAt(x, y).getAlpha());
}

} // namespace
