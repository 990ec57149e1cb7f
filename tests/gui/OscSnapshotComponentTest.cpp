/*
 * Checks the snapshot panel against the object's snapshot manager: the rows it shows for the
 * manager's slots, their layout and colours, which buttons a slot enables, and what store, recall,
 * delete, copy, renaming and export do. The panel's buttons change the manager. A change made on
 * the manager directly, as from another thread, reaches the rows only once the message thread
 * runs, so tests pump or poll before they read the rows. The export tests point HOME at a
 * temporary folder so that everything written under the home folder stays there.
 */
#include "GuiTestEnvironment.h"
#include "PanelTestInterface.h"
#include "TestEnvironment.h"

#include "gui/MaxMspOscSnapshotWindow.h"
#include "gui/OscSnapshotComponent.h"
#include "gui/WindowToolkit.h"
#include "utils/SystemClipboard.h"

#include <filesystem>
#include <thread>

namespace {

using gui_testing::PanelTestInterface;
using gui_testing::pump;
using gui_testing::render;

class OscSnapshotComponentTest : public gui_testing::GuiTest {};

// The expected background of the first row; the second row is white.
juce::Colour const lightBlue = juce::Colour::fromRGBA(237, 243, 254, 255);

// The slot number as shown, such as "/1".
kvx::String numberOf(widgets::OscSnapshotOneRow& row)
{
    return wimo::FromJuceString(row.GetNumberLabel().getText());
}

TEST_F(OscSnapshotComponentTest, ANewPanelShowsOneEmptySlotWhoseOnlyEnabledButtonIsStore)
{
    PanelTestInterface object;
    widgets::OscSnapshotComponent panel(object);
    // The add button sits in the top strip, and the scrolled view of rows fills the rest from y =
    // 30.
    EXPECT_EQ(juce::Rectangle<int>(450, 350), panel.getLocalBounds());
    EXPECT_EQ(juce::Rectangle<int>(4, 5, 25, 19), panel.GetAddButton().getBounds());
    EXPECT_EQ(juce::Rectangle<int>(0, 30, 450, 320), panel.GetView().getBounds());

    ASSERT_EQ(1u, object.GetSnapshotManager().GetNumSnapshots());
    widgets::OscSnapshotRows& rows = panel.GetRows();
    ASSERT_EQ(1u, rows.GetNumRows());
    // With one slot the rows component reports 450 by 400; with two (next test) it is 44 high, 22
    // per row.
    EXPECT_EQ(juce::Rectangle<int>(450, 400), rows.getLocalBounds());
    widgets::OscSnapshotOneRow& row = rows.GetRow(0);
    EXPECT_EQ(kvx::String("/1"), numberOf(row));
    EXPECT_EQ(kvx::String("untitled 1"), row.GetTitleEditor().GetText());
    EXPECT_TRUE(row.GetStoreButton().isEnabled());
    // An empty slot can only be stored: recall, delete, export and copy stay disabled until it
    // holds a state.
    for (juce::Button* button : {static_cast<juce::Button*>(&row.GetRecallButton()), static_cast<juce::Button*>(&row.GetDeleteButton()),
                                 static_cast<juce::Button*>(&row.GetExportButton()), static_cast<juce::Button*>(&row.GetCopyButton())})
        EXPECT_FALSE(button->isEnabled()) << button->getButtonText();
}

TEST_F(OscSnapshotComponentTest, RowsAlternateBlueAndWhiteWithTheirChildrenInTheirColumns)
{
    PanelTestInterface object;
    widgets::OscSnapshotComponent panel(object);
    gui_testing::click(panel.GetAddButton());
    pump();
    widgets::OscSnapshotRows& rows = panel.GetRows();
    ASSERT_EQ(2u, rows.GetNumRows());
    EXPECT_EQ(juce::Rectangle<int>(450, 44), rows.getLocalBounds());
    EXPECT_EQ(juce::Rectangle<int>(0, 22, 450, 22), rows.GetRow(1).getBounds());

    widgets::OscSnapshotOneRow& row = rows.GetRow(0);
    struct Column {
        juce::Component* child;
        int x;
        int width;
    };
    // The x and width of each child within a row; every child is 20 high at y = 1, leaving one
    // pixel above and below in the 22-pixel row.
    Column const columns[] = {
        {&row.GetNumberLabel(), 1, 25},  {&row.GetTitleEditor(), 28, 130}, {&row.GetStoreButton(), 160, 45},
        {&row.GetRecallButton(), 207, 45}, {&row.GetDeleteButton(), 254, 25}, {&row.GetExportButton(), 289, 45},
        {&row.GetCopyButton(), 336, 45},
    };
    for (Column const& c : columns)
        EXPECT_EQ(juce::Rectangle<int>(c.x, 1, c.width, 20), c.child->getBounds()) << c.child->getName();

    // x = 440 lies right of the last column (336 + 45 = 381), so the pixel shows the row
    // background.
    EXPECT_TRUE(gui_testing::coloursAreClose(lightBlue, render(rows.GetRow(0)).getPixelAt(440, 11)));
    EXPECT_TRUE(gui_testing::coloursAreClose(juce::Colours::white, render(rows.GetRow(1)).getPixelAt(440, 11)));
    EXPECT_FLOAT_EQ(13.0f, row.GetNumberLabel().getFont().getHeight());
}

TEST_F(OscSnapshotComponentTest, StoringEnablesTheSlotAndDeletingThenAddingReusesTheFreeNumber)
{
    PanelTestInterface object;
    widgets::OscSnapshotComponent panel(object);
    widgets::OscSnapshotRows& rows = panel.GetRows();
    gui_testing::click(panel.GetAddButton());
    gui_testing::click(rows.GetRow(0).GetStoreButton());
    gui_testing::click(rows.GetRow(1).GetStoreButton());
    pump();
    EXPECT_TRUE(rows.GetRow(0).GetRecallButton().isEnabled());
    EXPECT_TRUE(rows.GetRow(1).GetDeleteButton().isEnabled());

    // Deleting /1 leaves /2 as the only row. The next add takes the free number 1, but its row is
    // placed after /2 at index 1. The new slot is empty, so delete is disabled, and as the second
    // row it is white.
    gui_testing::click(rows.GetRow(0).GetDeleteButton());
    pump();
    ASSERT_EQ(1u, rows.GetNumRows());
    EXPECT_EQ(kvx::String("/2"), numberOf(rows.GetRow(0)));
    gui_testing::click(panel.GetAddButton());
    pump();
    ASSERT_EQ(2u, rows.GetNumRows());
    EXPECT_EQ(kvx::String("/1"), numberOf(rows.GetRow(1)));
    EXPECT_FALSE(rows.GetRow(1).GetDeleteButton().isEnabled());
    EXPECT_TRUE(gui_testing::coloursAreClose(juce::Colours::white, render(rows.GetRow(1)).getPixelAt(440, 11)));
}

TEST_F(OscSnapshotComponentTest, RecallRunsTheStoredStateThroughTheObject)
{
    PanelTestInterface object;
    widgets::OscSnapshotComponent panel(object);
    widgets::OscSnapshotOneRow& row = panel.GetRows().GetRow(0);
    gui_testing::click(row.GetStoreButton());
    // Changed after the store so that the recall, run through the object's messages, visibly
    // brings back 0.5 and "first".
    object.gain = 0.25;
    object.label = "changed";
    gui_testing::click(row.GetRecallButton());
    pump();
    EXPECT_DOUBLE_EQ(0.5, object.gain);
    EXPECT_EQ(kvx::String("first"), object.label);
}

TEST_F(OscSnapshotComponentTest, EveryKeystrokeRenamesAndEscapeKeepsTheTypedTitle)
{
    PanelTestInterface object;
    widgets::OscSnapshotComponent panel(object);
    widgets::TextEditor& title = panel.GetRows().GetRow(0).GetTitleEditor();
    title.setSize(130, 20);
    title.moveCaretToEnd();
    // Each inserted character renames the slot in the manager once the loop has run, without
    // Return being pressed.
    title.insertTextAtCaret("x");
    pump();
    EXPECT_EQ(kvx::String("untitled 1x"), object.GetSnapshotManager().GetSnapshotTitle(0));
    // Escape does not undo the change: the manager and the editor both keep the typed title.
    title.keyPressed(juce::KeyPress(juce::KeyPress::escapeKey));
    pump();
    EXPECT_EQ(kvx::String("untitled 1x"), object.GetSnapshotManager().GetSnapshotTitle(0));
    EXPECT_EQ(kvx::String("untitled 1x"), title.GetText());
}

TEST_F(OscSnapshotComponentTest, CopyJoinsWithCommasOrOneMessagePerLineWithShiftOrControl)
{
    PanelTestInterface object;
    widgets::OscSnapshotComponent panel(object);
    widgets::OscSnapshotOneRow& row = panel.GetRows().GetRow(0);
    gui_testing::click(row.GetStoreButton());
    // Copy joins with commas; shift held at click time switches to one message per line, and the
    // modifiers are reset right after.
    gui_testing::click(row.GetCopyButton());
    EXPECT_EQ(kvx::String("/gain 0.5, /dsp/mute 0, /label \"first\""), kvx::SystemClipboard::GetTextFromClipboard());
    juce::ModifierKeys::currentModifiers = juce::ModifierKeys(juce::ModifierKeys::shiftModifier);
    gui_testing::click(row.GetCopyButton());
    juce::ModifierKeys::currentModifiers = juce::ModifierKeys();
    EXPECT_EQ(kvx::String("/gain 0.5\n/dsp/mute 0\n/label \"first\""), kvx::SystemClipboard::GetTextFromClipboard());
}

TEST_F(OscSnapshotComponentTest, ChangesMadeOnAnotherThreadReachTheRowsOnTheMessageThread)
{
    PanelTestInterface object;
    widgets::OscSnapshotComponent panel(object);
    kvx::OscSnapshotManager& manager = object.GetSnapshotManager();
    // Twenty adds and a delete of /1 run on another thread while the main thread keeps storing
    // into whatever is the last row, so clicks arrive while the rows are being rebuilt.
    std::thread audio([&manager] {
        for (int i = 0; i < 20; ++i)
            manager.ProcessMessage(kvx::OscMessage::CreateFromText("/snapshot/add"), kvx::MessageFlag::normal);
        manager.ProcessMessage(kvx::OscMessage::CreateFromText("/snapshot/1/delete"), kvx::MessageFlag::normal);
    });
    // The panel works on while the other thread changes the list.
    for (int i = 0; i < 20; ++i) {
        widgets::OscSnapshotRows& rows = panel.GetRows();
        gui_testing::click(rows.GetRow(rows.GetNumRows() - 1).GetStoreButton());
        pump();
    }
    audio.join();
    // The panel catches up only on the message thread, so the test polls until its row count
    // matches the manager's. The final count is 1 + 20 - 1 = 20, and with /1 deleted the first row
    // is /2.
    ASSERT_TRUE(gui_testing::pumpUntil([&] { return panel.GetRows().GetNumRows() == manager.GetNumSnapshots(); }));
    EXPECT_EQ(20u, manager.GetNumSnapshots());
    EXPECT_EQ(kvx::String("/2"), numberOf(panel.GetRows().GetRow(0)));
}

TEST_F(OscSnapshotComponentTest, ADestroyedPanelIsNoLongerToldOfChanges)
{
    PanelTestInterface object;
    {
        widgets::OscSnapshotComponent panel(object);
    }
    // A listener left behind would be called here, after its destruction.
    object.GetSnapshotManager().AddNewSnapshot(false);
    pump();
    // The initial slot plus the one just added makes two.
    EXPECT_EQ(2u, object.GetSnapshotManager().GetNumSnapshots());
}

} // namespace

namespace {

TEST_F(OscSnapshotComponentTest, ExportWritesATextBundleFileAddingTxtAndReportsFailures)
{
    // HOME points into the temporary folder for the test, so files written under the home folder
    // stay inside it.
    testing_support::TempDir folder;
    testing_support::ScopedEnv home("HOME", folder.path().string());
    PanelTestInterface object;
    widgets::OscSnapshotComponent panel(object);
    widgets::OscSnapshotOneRow& row = panel.GetRows().GetRow(0);

    // An empty snapshot writes nothing.
    row.ExportTo(juce::File((folder / "empty").string()));
    EXPECT_FALSE(std::filesystem::exists(folder / "empty.txt"));

    gui_testing::click(row.GetStoreButton());
    // ExportTo adds .txt to a name that lacks it, so "kept" becomes kept.txt, which holds the
    // stored state's messages as text.
    row.ExportTo(juce::File((folder / "kept").string()));
    ASSERT_TRUE(std::filesystem::exists(folder / "kept.txt"));
    std::string const text = testing_support::readFile(folder / "kept.txt");
    EXPECT_NE(std::string::npos, text.find("/label \"first\"")) << text;

    // A file in place of a folder: the object reports it, nothing escapes.
    row.ExportTo(juce::File((folder / "kept.txt" / "lost.txt").string()));
    // The failure is posted to the object's host listeners, where Errors collects it, and the text
    // names the slot number.
    ASSERT_FALSE(object.posted.texts.empty());
    EXPECT_NE(std::string::npos, object.posted.texts.back().find("when exporting snapshot 1"))
        << object.posted.texts.back();
}

TEST_F(OscSnapshotComponentTest, CancellingTheExportDialogWritesNothing)
{
    testing_support::TempDir folder;
    testing_support::ScopedEnv home("HOME", folder.path().string());
    PanelTestInterface object;
    // The dialog opens inside the panel's window, which must be on screen.
    wimo::MaxMspOscSnapshotWindow window(object);
    window.SetVisibleAndToFront();
    widgets::OscSnapshotOneRow& row = window.GetPanel().GetRows().GetRow(0);
    gui_testing::click(row.GetStoreButton());
    gui_testing::click(row.GetExportButton());
    // The chooser exists while the dialog is open. Cancelling all modal components closes the
    // dialog, and the row then drops the chooser, which the test polls for until it is null.
    ASSERT_NE(nullptr, row.GetFileChooser());
    juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
    EXPECT_TRUE(gui_testing::pumpUntil([&row] { return row.GetFileChooser() == nullptr; }));
    // The home folder may gain caches of the desktop libraries, but no export.
    for (auto const& entry : std::filesystem::recursive_directory_iterator(folder.path()))
        EXPECT_NE(".txt", entry.path().extension()) << entry.path();
}

} // namespace
