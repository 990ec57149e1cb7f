#include "GuiTestEnvironment.h"
#include "PanelTestInterface.h"
#include "TestEnvironment.h"

#include "gui/MaxMspOscHelpAndStatus.h"

#include <cstdlib>
#include <filesystem>
#include <optional>

namespace {

using gui_testing::PanelTestInterface;

// Each window alone on the screen, as the display shows it and as JUCE draws
// it. The pictures land in $KVX_SCREENSHOT_DIR when it is set (see
// scripts/window-screenshots.sh), else in a folder of the test's own.
class WindowScreenshots : public gui_testing::GuiTest {};

TEST_F(WindowScreenshots, EachWindowShowsItsPanelInItsLayout)
{
    std::optional<testing_support::TempDir> scratch;
    std::filesystem::path folder;
    if (char const* asked = std::getenv("KVX_SCREENSHOT_DIR")) {
        folder = asked;
        std::filesystem::create_directories(folder);
    } else {
        scratch.emplace();
        folder = scratch->path();
    }

    PanelTestInterface object;
    wimo::MaxMspOscHelpAndStatus group(object);
    group.SetTitles("help window [ kelt5.dizavu~ ]", "status window [ kelt5.dizavu~ ]",
                    "snapshot window [ kelt5.dizavu~ ]");
    gui_testing::click(group.GetSnapshotWindow().GetPanel().GetAddButton());
    gui_testing::click(group.GetSnapshotWindow().GetPanel().GetRows().GetRow(0).GetStoreButton());
    group.GetStatusWindow().GetPanel().GetSearchField().GetEditor().setText("a", true);

    // The expected layout: the window's size, and where its drawn widgets and
    // text (the dark pixels) lie. Every panel starts with its strip of controls
    // in the top-left corner; the help list fills the window, the status list
    // shows only the lines that match the search, and the snapshot panel one
    // row that ends with its copy button.
    struct Range {
        int low;
        int high;
    };
    struct Shot {
        char const* word;
        wimo::DocumentWindow* window;
        int width;
        int height;
        Range darkRight;
        Range darkBottom;
    };
    Shot const shots[] = {
        {"help", &group.GetHelpWindow(), 600, 600, {500, 600}, {500, 600}},
        {"status", &group.GetStatusWindow(), 600, 600, {500, 600}, {30, 300}},
        {"snapshot", &group.GetSnapshotWindow(), 450, 350, {370, 395}, {50, 100}},
    };
    for (Shot const& shot : shots) {
        kvx::String const word = kvx::String("/") + shot.word;
        ASSERT_TRUE(group.ProcessMessage(kvx::OscMessage::CreateFromText(word + "/open"), {}));
        ASSERT_TRUE(gui_testing::pumpUntilPainted(*shot.window)) << shot.word;

        juce::Image const drawn = gui_testing::render(*shot.window);
        EXPECT_EQ(drawn.getBounds(), juce::Rectangle<int>(0, 0, shot.width, shot.height)) << shot.word;
        juce::Rectangle<int> const dark = gui_testing::darkArea(drawn);
        EXPECT_LE(dark.getX(), 8) << shot.word << ": " << dark.toString();
        EXPECT_LE(dark.getY(), 8) << shot.word << ": " << dark.toString();
        EXPECT_GE(dark.getRight(), shot.darkRight.low) << shot.word << ": " << dark.toString();
        EXPECT_LE(dark.getRight(), shot.darkRight.high) << shot.word << ": " << dark.toString();
        EXPECT_GE(dark.getBottom(), shot.darkBottom.low) << shot.word << ": " << dark.toString();
        EXPECT_LE(dark.getBottom(), shot.darkBottom.high) << shot.word << ": " << dark.toString();
        std::string const name(shot.word);
        gui_testing::savePng(drawn, (folder / (name + "-window.png")).string());
        if (testing_support::haveProgram("import")) {
            std::string const command = "import -display " + gui_testing::displayName() + " -window root '"
                                        + (folder / (name + "-screen.png")).string() + "'";
            EXPECT_EQ(0, testing_support::runCommand(command)) << command;
        }
        ASSERT_TRUE(group.ProcessMessage(kvx::OscMessage::CreateFromText(word + "/close"), {}));
    }
}

} // namespace
