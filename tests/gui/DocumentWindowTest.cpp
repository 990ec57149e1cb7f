/*
 * Tests of wimo::DocumentWindow on the shared virtual display: the state of a new window, its
 * three commands, the keys for closing and full screen, and that a full-screen window that closes
 * or is destroyed gives up the desktop's kiosk mode. A window must hold the keyboard focus,
 * through open, before typeKey's XTest key presses can reach it. pumpUntil runs the message loop
 * until its condition holds or 30 seconds pass. GuiTest's TearDown then fails any test during
 * which a JUCE assertion was logged.
 */
#include "GuiTestEnvironment.h"

#include "gui/DocumentWindow.h"

#include <X11/keysym.h>

#include <memory>

namespace {

using gui_testing::pumpUntil;
using gui_testing::typeKey;

// Masks for typeKey, which holds the left Shift or Control key around the key it types.
constexpr int control = juce::ModifierKeys::ctrlModifier;
constexpr int shift = juce::ModifierKeys::shiftModifier;

class DocumentWindowTest : public gui_testing::GuiTest {
protected:
    // A window holding a plain 300 by 200 content, as the windows hold their panels.
    std::unique_ptr<wimo::DocumentWindow> makeWindow()
    {
        auto* content = new juce::Component;
        content->setSize(300, 200);
        return std::make_unique<wimo::DocumentWindow>(content);
    }

    // Opened and holding the keyboard focus, so that typed keys reach it.
    void open(wimo::DocumentWindow& window)
    {
        window.SetVisibleAndToFront();
        // A failed ASSERT here only returns from open, so the calling test goes on after it.
        ASSERT_TRUE(pumpUntil([&] {
            auto* peer = window.getPeer();
            return peer != nullptr && peer->isFocused();
        }));
    }
};

TEST_F(DocumentWindowTest, ANewWindowIsHiddenOnTheDesktopWithItsPlaceholderTitle)
{
    auto window = makeWindow();
    EXPECT_TRUE(window->isOnDesktop());
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(juce::String("title"), window->getName());
    EXPECT_EQ(300, window->getContentComponent()->getWidth());
    EXPECT_EQ(200, window->getContentComponent()->getHeight());
    // Only these three style bits are checked; other flags are masked out.
    int const buttons = juce::ComponentPeer::windowHasMinimiseButton | juce::ComponentPeer::windowHasMaximiseButton
                        | juce::ComponentPeer::windowHasCloseButton;
    EXPECT_EQ(buttons, window->getDesktopWindowStyleFlags() & buttons);
    // An empty title yields an empty name, not the placeholder.
    window->SetTitle("");
    EXPECT_EQ(juce::String(), window->getName());
}

TEST_F(DocumentWindowTest, ItsThreeCommandsAreDescribedAndOthersAreLeftAlone)
{
    auto window = makeWindow();
    juce::Array<juce::CommandID> commands;
    window->getAllCommands(commands);
    EXPECT_EQ((juce::Array<juce::CommandID> {0x9000, 0x9001, 0x9002}), commands);

    juce::ApplicationCommandInfo info(0x9001);
    window->getCommandInfo(0x9001, info);
    EXPECT_EQ(juce::String("close window"), info.shortName);
    EXPECT_EQ(juce::String("window"), info.categoryName);

    // An unknown ID leaves the info empty, and perform reports false for it.
    juce::ApplicationCommandInfo other(0x1234);
    window->getCommandInfo(0x1234, other);
    EXPECT_TRUE(other.shortName.isEmpty());
    EXPECT_FALSE(window->perform(juce::ApplicationCommandTarget::InvocationInfo(0x1234)));
}

TEST_F(DocumentWindowTest, ControlWClosesAndOpeningBringsItBackAsItWas)
{
    auto window = makeWindow();
    window->SetTitle("status window");
    open(*window);
    // Taken before closing, to show that reopening restores the same bounds.
    juce::Rectangle<int> const bounds = window->getBounds();

    typeKey(XK_w, control);
    // Closing takes the window off the desktop, not just out of view.
    ASSERT_TRUE(pumpUntil([&] { return !window->isOnDesktop(); }));
    EXPECT_FALSE(window->isVisible());

    open(*window);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(juce::String("status window"), window->getName());
    EXPECT_EQ(bounds, window->getBounds());
}

TEST_F(DocumentWindowTest, ControlFTogglesFullScreenAndShiftFFillsTheUserArea)
{
    auto window = makeWindow();
    open(*window);
    juce::Desktop& desktop = juce::Desktop::getInstance();

    // The first Ctrl+F makes this window the kiosk component, and the second clears it.
    typeKey(XK_f, control);
    ASSERT_TRUE(pumpUntil([&] { return desktop.getKioskModeComponent() == window.get(); }));
    typeKey(XK_f, control);
    ASSERT_TRUE(pumpUntil([&] { return desktop.getKioskModeComponent() == nullptr; }));

    auto const* display = desktop.getDisplays().getDisplayForPoint(window->getScreenPosition());
    ASSERT_NE(nullptr, display);
    // Shift+F sizes the window to the user area of the display it is on, which is looked up from
    // its screen position first.
    typeKey(XK_f, shift);
    ASSERT_TRUE(pumpUntil([&] { return window->getBounds() == display->userArea; }));
}

TEST_F(DocumentWindowTest, AFullScreenWindowThatClosesOrGoesLeavesFullScreenFirst)
{
    juce::Desktop& desktop = juce::Desktop::getInstance();
    auto window = makeWindow();
    open(*window);
    window->perform(juce::ApplicationCommandTarget::InvocationInfo(wimo::DocumentWindow::fullScreenCommand));
    ASSERT_EQ(window.get(), desktop.getKioskModeComponent());
    // No pumping happens between Close and the check, so leaving kiosk mode must happen within
    // Close itself.
    window->Close();
    EXPECT_EQ(nullptr, desktop.getKioskModeComponent());

    open(*window);
    window->perform(juce::ApplicationCommandTarget::InvocationInfo(wimo::DocumentWindow::fullScreenCommand));
    // Destroying the window without closing it must also clear kiosk mode.
    window.reset();
    EXPECT_EQ(nullptr, desktop.getKioskModeComponent());

    // The desktop must not reach back to the destroyed window.
    auto next = makeWindow();
    open(*next);
    next->perform(juce::ApplicationCommandTarget::InvocationInfo(wimo::DocumentWindow::fullScreenCommand));
    EXPECT_EQ(next.get(), desktop.getKioskModeComponent());
    // Closed so that no kiosk window outlives the test.
    next->Close();
}

TEST_F(DocumentWindowTest, TheHidesOnDeactivateFlagIsKeptAcrossClosing)
{
    auto window = makeWindow();
    // Set before the first open, then checked after Close and again after reopening.
    window->SetHidesOnDeactivate(true);
    open(*window);
    window->Close();
    EXPECT_TRUE(window->GetHidesOnDeactivate());
    open(*window);
    EXPECT_TRUE(window->GetHidesOnDeactivate());
}

} // namespace
