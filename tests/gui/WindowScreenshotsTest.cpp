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

TEST_F(WindowScreenshots, EachWindowShowsItsPanelWithText)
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

    struct Shot {
        char const* word;
        wimo::DocumentWindow* window;
    };
    Shot const shots[] = {
        {"help", &group.GetHelpWindow()},
        {"status", &group.GetStatusWindow()},
        {"snapshot", &group.GetSnapshotWindow()},
    };
    for (Shot const& shot : shots) {
        kvx::String const word = kvx::String("/") + shot.word;
        ASSERT_TRUE(group.ProcessMessage(kvx::OscMessage::CreateFromText(word + "/open"), {}));
        gui_testing::pumpUntil([&shot] { return shot.window->getPeer() != nullptr; });
        // Two refresh periods, so that the panels are drawn with fresh content.
        juce::uint32 const until = juce::Time::getMillisecondCounter() + 700;
        gui_testing::pumpUntil([until] { return juce::Time::getMillisecondCounter() > until; });

        juce::Image const drawn = gui_testing::render(*shot.window);
        EXPECT_FALSE(gui_testing::darkArea(drawn).isEmpty()) << shot.word;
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
