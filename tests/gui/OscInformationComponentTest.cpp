/*
 * Checks the panels shared by the status and help windows: the counter text and the way a search
 * narrows the list, sorting of the documentation, the layout of the top strip, painting, the
 * refresh timer and the keys. Most tests build a panel directly on a PanelTestInterface with no
 * window, so anything that arrives through the message loop needs a pump. The search helper does
 * that pump after setting the editor's text. Only the test that puts a panel on screen relies on
 * its timer to pick up changes in the object.
 */
#include "GuiTestEnvironment.h"
#include "PanelTestInterface.h"

#include "gui/OscDocumentationComponent.h"
#include "gui/OscStatusComponent.h"
#include "gui/WindowToolkit.h"

#include <X11/keysym.h>

namespace {

using gui_testing::PanelTestInterface;
using gui_testing::pump;
using gui_testing::render;

class OscInformationComponentTest : public gui_testing::GuiTest {};

// The counter text, such as "3 elements" or "1 / 3 elements".
kvx::String countOf(widgets::OscInformationComponent& panel)
{
    return wimo::FromJuceString(panel.GetCountLabel().getText());
}

void search(widgets::OscInformationComponent& panel, char const* text)
{
    // The true argument makes the editor notify its listeners, which is what applies the search.
    panel.GetSearchField().GetEditor().setText(text, true);
    // The editor tells its listeners through the message loop.
    pump();
}

TEST_F(OscInformationComponentTest, TheCounterNamesShownAndTotalLinesWithTheTotalsWord)
{
    PanelTestInterface object;
    widgets::OscStatusComponent status(object);
    // Three state lines: "/gain 0.5", "/dsp/mute 0" and "/label \"first\"".
    struct Case {
        char const* search;
        char const* count;
    };
    // Search words are split on spaces and matched regardless of case and order, and every word
    // must appear in the same line, so "gain label" finds none. A blank search shows the total
    // alone, without the "shown /" part.
    Case const cases[] = {
        {"", "3 elements"},
        {"   ", "3 elements"},
        {"dsp MUTE", "1 / 3 elements"},
        {"mute    dsp", "1 / 3 elements"},
        {"/", "3 / 3 elements"},
        {"nothing", "0 / 3 elements"},
        {"gain label", "0 / 3 elements"},
    };
    for (Case const& c : cases) {
        search(status, c.search);
        EXPECT_EQ(kvx::String(c.count), countOf(status)) << c.search;
        // The counter's first word is the number of rows the list shows: 3 for "3 elements" and 1
        // for "1 / 3 elements".
        EXPECT_EQ(juce::String(c.count).upToFirstOccurrenceOf(" ", false, false).getIntValue(),
                  static_cast<int>(status.GetList().GetNumRows()))
            << c.search;
    }
}

TEST_F(OscInformationComponentTest, TheWordFollowsTheTotalNotTheLinesShown)
{
    // An object whose state has as many lines as the field says, each one /line with its index.
    struct OneLine : PanelTestInterface {
        kvx::OscBundle GetStateAsOscBundle() const override
        {
            kvx::OscBundle state;
            for (int i = 0; i < lines; ++i)
                state.AddMessage("/line", static_cast<long long>(i));
            return state;
        }
        int lines = 0;
    } object;
    widgets::OscStatusComponent status(object);
    // The singular word is used for a total of 0 or 1. The panel is never shown, so no timer runs
    // and updateContent is called by hand to pick up the new line.
    EXPECT_EQ(kvx::String("0 element"), countOf(status));
    object.lines = 1;
    status.updateContent();
    EXPECT_EQ(kvx::String("1 element"), countOf(status));
    search(status, "absent");
    // The word follows the total, not the number shown: "0 / 1 element".
    EXPECT_EQ(kvx::String("0 / 1 element"), countOf(status));
}

TEST_F(OscInformationComponentTest, TheHelpPanelListsTheDocumentationAndSortsItOnDemand)
{
    PanelTestInterface object;
    widgets::OscDocumentationComponent help(object);
    kvx::StringArray const lines = object.GetOscDocumentation(true).ToStringArray(false);
    ASSERT_GT(lines.Size(), 3u);
    EXPECT_EQ(kvx::String(lines.Size()) + " elements", countOf(help));
    EXPECT_TRUE(help.GetSortToggle().isVisible());

    // Selecting every row and reading the selection gives the lines in the order the list shows
    // them.
    auto shown = [&help] {
        help.GetList().GetTable().selectRangeOfRows(0, static_cast<int>(help.GetList().GetNumRows()));
        return help.GetList().GetSelected();
    };
    EXPECT_EQ(lines, shown());
    gui_testing::click(help.GetSortToggle());
    pump();
    kvx::StringArray const sorted = object.GetOscDocumentation(true).SortedAlphabeticallyByPattern().ToStringArray(false);
    EXPECT_EQ(sorted, shown());
    // A second click turns sorting off again and brings back the documentation's own order.
    gui_testing::click(help.GetSortToggle());
    pump();
    EXPECT_EQ(lines, shown());
}

TEST_F(OscInformationComponentTest, TheStripLaysOutWithOrWithoutTheSortToggle)
{
    PanelTestInterface object;
    widgets::OscDocumentationComponent help(object);
    widgets::OscStatusComponent status(object);
    for (widgets::OscInformationComponent* panel : {static_cast<widgets::OscInformationComponent*>(&help),
                                                    static_cast<widgets::OscInformationComponent*>(&status)})
        EXPECT_EQ(juce::Rectangle<int>(600, 600), panel->getLocalBounds());

    // The status panel hides the sort toggle. The reset button sits 24 pixels past the search
    // field's end (8 + 300 = 308) and the counter fills the rest up to 600, 250 wide. The list
    // starts below the 28-pixel strip, so it is 600 - 28 = 572 high.
    EXPECT_EQ(juce::Rectangle<int>(8, 4, 300, 22), status.GetSearchField().getBounds());
    EXPECT_FALSE(status.GetSortToggle().isVisible());
    EXPECT_EQ(juce::Rectangle<int>(332, 6, 18, 18), status.GetResetButton().getBounds());
    EXPECT_EQ(juce::Rectangle<int>(350, 6, 250, 18), status.GetCountLabel().getBounds());
    EXPECT_EQ(juce::Rectangle<int>(0, 28, 600, 572), status.GetList().getBounds());

    // The 50-wide toggle at 320 pushes the reset button to 382, and the counter shrinks to
    // 400..600, 200 wide.
    EXPECT_EQ(juce::Rectangle<int>(320, 6, 50, 18), help.GetSortToggle().getBounds());
    EXPECT_EQ(juce::Rectangle<int>(382, 6, 18, 18), help.GetResetButton().getBounds());
    EXPECT_EQ(juce::Rectangle<int>(400, 6, 200, 18), help.GetCountLabel().getBounds());

    // Narrow and flat panels give zero sizes, never negative ones.
    help.setSize(200, 20);
    // At 200 by 20 the counter has no room left, and the list height, 20 - 28, is clamped to zero.
    EXPECT_EQ(0, help.GetCountLabel().getWidth());
    EXPECT_EQ(0, help.GetList().getHeight());
    status.setSize(100, 600);
    EXPECT_EQ(0, status.GetCountLabel().getWidth());
    // At 100 wide the search field shrinks from 300 to 50 rather than running past the edge.
    EXPECT_EQ(juce::Rectangle<int>(8, 4, 50, 22), status.GetSearchField().getBounds());
}

TEST_F(OscInformationComponentTest, ThePanelIsHalfTransparentWhiteWithArialElevenControls)
{
    PanelTestInterface object;
    widgets::OscStatusComponent status(object);
    EXPECT_FLOAT_EQ(11.0f, status.GetCountLabel().getFont().getHeight());
    juce::Image image(juce::Image::ARGB, 600, 600, true);
    {
        juce::Graphics g(image);
        // Calling paint directly draws only the panel's own background, so the pixel at (500, 300)
        // shows that fill.
        status.paint(g);
    }
    EXPECT_TRUE(gui_testing::coloursAreClose(juce::Colours::white.withAlpha(0.5f), image.getPixelAt(500, 300)));
    // The counter's text sits at the right edge.
    juce::Image const strip = render(status).getClippedImage({350, 6, 250, 18});
    // The strip is the counter's 250-wide bounds; dark pixels reaching past 240 show that the text
    // is right-aligned.
    EXPECT_GT(gui_testing::darkArea(strip).getRight(), 240);
}

TEST_F(OscInformationComponentTest, TheRefreshTimerLivesWhileThePanelIsVisible)
{
    PanelTestInterface object;
    widgets::OscStatusComponent status(object);
    EXPECT_FALSE(status.IsRefreshing());
    // The timer follows visibility changes: hiding and then showing starts it, and hiding stops
    // it, while a panel that was never shown again does not refresh.
    status.setVisible(false);
    status.setVisible(true);
    EXPECT_TRUE(status.IsRefreshing());
    status.setVisible(false);
    EXPECT_FALSE(status.IsRefreshing());
}

TEST_F(OscInformationComponentTest, OnScreenTheListFollowsTheObjectAndTheResetButtonTheSearch)
{
    PanelTestInterface object;
    // Allocated with new because setContentOwned with true makes the window own the panel and
    // delete it.
    auto* status = new widgets::OscStatusComponent(object);
    juce::DocumentWindow window("status", juce::Colours::white, 0);
    window.setContentOwned(status, true);
    window.setVisible(false);
    status->setVisible(true);
    window.addToDesktop();
    window.setVisible(true);

    search(*status, "label");
    // Right after the search the reset button still reads disabled; it is expected to turn enabled
    // within pumpUntil's bound while the panel refreshes from the object.
    EXPECT_FALSE(status->GetResetButton().isEnabled());
    object.label = "second";
    EXPECT_TRUE(gui_testing::pumpUntil([&] { return status->GetResetButton().isEnabled(); }));
    status->GetList().GetTable().selectRow(0);
    // The one row left by the filter shows the label's new value, so the on-screen panel has
    // refreshed.
    EXPECT_EQ(kvx::String("/label \"second\""), status->GetList().GetSelected()[0]);

    // Reset clears the search: the counter shows the total alone again, and the button later turns
    // disabled.
    gui_testing::click(status->GetResetButton());
    pump();
    EXPECT_EQ(kvx::String("3 elements"), countOf(*status));
    EXPECT_TRUE(gui_testing::pumpUntil([&] { return !status->GetResetButton().isEnabled(); }));
}

TEST_F(OscInformationComponentTest, KeysCopyTheSelectionAndStepTheFont)
{
    PanelTestInterface object;
    widgets::OscStatusComponent status(object);
    juce::KeyPress const copy('c', juce::ModifierKeys::commandModifier, 0);
    // With nothing selected, the copy key is not handled.
    EXPECT_FALSE(status.keyPressed(copy));

    status.GetList().GetTable().selectRangeOfRows(0, 1);
    EXPECT_TRUE(status.keyPressed(copy));
    // The joining is chosen by the modifiers held when the key is handled, not by the KeyPress's
    // own flags; with none held, the lines are joined by commas.
    EXPECT_EQ(juce::String("/gain 0.5, /dsp/mute 0"), juce::SystemClipboard::getTextFromClipboard());
    // With control or shift held at that moment, one line per line.
    for (int held : {juce::ModifierKeys::ctrlModifier, juce::ModifierKeys::shiftModifier}) {
        // Set only around the call and cleared before the check, so later keys and tests see no
        // modifiers held.
        juce::ModifierKeys::currentModifiers = juce::ModifierKeys(held);
        EXPECT_TRUE(status.keyPressed(copy));
        juce::ModifierKeys::currentModifiers = juce::ModifierKeys();
        EXPECT_EQ(juce::String("/gain 0.5\n/dsp/mute 0"), juce::SystemClipboard::getTextFromClipboard());
    }

    float const size = status.GetList().GetFontSize();
    // Plus and minus step the list's font by one point each way; a key with no shortcut is not
    // handled.
    EXPECT_TRUE(status.keyPressed(juce::KeyPress('+', 0, 0)));
    EXPECT_FLOAT_EQ(size + 1.0f, status.GetList().GetFontSize());
    EXPECT_TRUE(status.keyPressed(juce::KeyPress('-', 0, 0)));
    EXPECT_FLOAT_EQ(size, status.GetList().GetFontSize());
    EXPECT_FALSE(status.keyPressed(juce::KeyPress('q', 0, 0)));
    status.SetFontSize(12.5f);
    EXPECT_FLOAT_EQ(12.5f, status.GetList().GetFontSize());
}

} // namespace
