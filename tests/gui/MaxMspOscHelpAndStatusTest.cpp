/*
 * Drives the group of help, status and snapshot windows through OSC messages and checks what each
 * window does in response: how the windows are built, opened, closed, toggled, floated, given font
 * sizes and copied to the clipboard. Each fixture test binds a group to a PanelTestInterface and
 * sends it messages, either parsed from text or built with one typed argument. A message sent from
 * another thread gets its answer at once, but it changes a window only after the message thread is
 * pumped. Two tests outside the fixture cover freeing a group whose windows are open and building
 * one without a display.
 */
#include "GuiTestEnvironment.h"
#include "PanelTestInterface.h"

#include "common/Exception.h"
#include "gui/MaxMspOscHelpAndStatus.h"
#include "gui/WindowToolkit.h"

#include <cstdlib>
#include <string>
#include <thread>

namespace {

using gui_testing::PanelTestInterface;
using gui_testing::pump;
using wimo::MaxMspOscHelpAndStatus;

class MaxMspOscHelpAndStatusTest : public gui_testing::GuiTest {
protected:
    // Goes through the same ProcessMessage the host calls, with an empty flag; the result tells
    // whether the group took the message.
    bool send(char const* text) { return group.ProcessMessage(kvx::OscMessage::CreateFromText(text), {}); }
    bool sendFloating(char const* address, kvx::OscArgument const& argument)
    {
        // Built by hand so the argument keeps the exact type the test chose (float, double, 64-bit
        // integer or bool), which the switch rule tells apart.
        kvx::OscMessage message{kvx::OscAddressPattern(address)};
        message.Add(argument);
        return group.ProcessMessage(message, {});
    }

    // Declared before the group, so the group that is handed the object is built after it and
    // destroyed before it.
    PanelTestInterface object;
    MaxMspOscHelpAndStatus group {object};
};

TEST_F(MaxMspOscHelpAndStatusTest, TheWindowsAreBuiltHiddenAtTheirPanelsSizeCentred)
{
    // Only the horizontal centre is compared, within one pixel.
    juce::Rectangle<int> const screen = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;
    struct Case {
        wimo::DocumentWindow* window;
        char const* title;
        juce::Component* panel;
        int width;
        int height;
    };
    // Each window's default title is its plain kind name, and its content is its own panel at a
    // fixed size: 600 by 600 for help and status, 450 by 350 for snapshots.
    Case const cases[] = {
        {&group.GetHelpWindow(), "help window", &group.GetHelpWindow().GetPanel(), 600, 600},
        {&group.GetStatusWindow(), "status window", &group.GetStatusWindow().GetPanel(), 600, 600},
        {&group.GetSnapshotWindow(), "snapshot window", &group.GetSnapshotWindow().GetPanel(), 450, 350},
    };
    for (Case const& c : cases) {
        EXPECT_FALSE(c.window->isVisible()) << c.title;
        EXPECT_EQ(kvx::String(c.title), c.window->GetTitle());
        EXPECT_EQ(c.panel, c.window->getContentComponent()) << c.title;
        EXPECT_EQ(juce::Rectangle<int>(c.width, c.height), c.panel->getLocalBounds()) << c.title;
        EXPECT_NEAR(screen.getCentreX(), c.window->getBounds().getCentreX(), 1) << c.title;
    }
    // A new group already holds one snapshot slot, the baseline that later tests check is left
    // unchanged.
    EXPECT_EQ(1u, object.GetSnapshotManager().GetNumSnapshots());
}

TEST_F(MaxMspOscHelpAndStatusTest, StatusOpenShowsTheStatusWindowOnly)
{
    group.SetTitles("help window [ kelt5.dizavu~ ]", "status window [ kelt5.dizavu~ ]",
                    "snapshot window [ kelt5.dizavu~ ]");
    // Only the status window opens; it takes the title set beforehand, and its panel starts
    // refreshing.
    EXPECT_TRUE(send("/status/open"));
    pump();
    EXPECT_TRUE(group.GetStatusWindow().isOnDesktop());
    EXPECT_TRUE(group.GetStatusWindow().isVisible());
    EXPECT_EQ(juce::String("status window [ kelt5.dizavu~ ]"), group.GetStatusWindow().getName());
    EXPECT_FALSE(group.GetHelpWindow().isVisible());
    EXPECT_FALSE(group.GetSnapshotWindow().isVisible());
    EXPECT_TRUE(group.GetStatusWindow().GetPanel().IsRefreshing());
}

TEST_F(MaxMspOscHelpAndStatusTest, OpenOrCloseTogglesAndCloseLeavesTheDesktop)
{
    wimo::DocumentWindow& help = group.GetHelpWindow();
    // On the message thread a message takes effect at once, with no pump needed. Toggling closed
    // also takes the window off the desktop, and closing a window that is already closed is still
    // accepted.
    EXPECT_TRUE(send("/help/openorclose"));
    EXPECT_TRUE(help.isVisible());
    EXPECT_TRUE(send("/help/openorclose"));
    EXPECT_FALSE(help.isVisible());
    EXPECT_FALSE(help.isOnDesktop());
    EXPECT_TRUE(send("/help/close"));
    EXPECT_TRUE(send("/help/openorclose"));
    EXPECT_TRUE(help.isVisible());
    // The bare address is accepted and leaves an open window open.
    EXPECT_TRUE(send("/help"));
    EXPECT_TRUE(help.isVisible());
}

TEST_F(MaxMspOscHelpAndStatusTest, AWildcardTokenRunsOpenCloseAndOpenOrCloseInTurn)
{
    // Only the end state is checked: after the wildcard the help window is visible.
    EXPECT_TRUE(send("/help/*"));
    EXPECT_TRUE(group.GetHelpWindow().isVisible());
}

TEST_F(MaxMspOscHelpAndStatusTest, FloatingAndHidingFollowTheSwitchRule)
{
    struct Case {
        kvx::OscArgument argument;
        bool on;
    };
    // The rule as the cases show it: booleans and integers are on when true or non-zero (-3
    // included), and floating values are on only at exactly 1, so 0.5 and 0.999 are off.
    Case const cases[] = {
        {kvx::OscArgument(1.0f), true}, {kvx::OscArgument(0.5f), false}, {kvx::OscArgument(1), true},
        {kvx::OscArgument(0), false}, {kvx::OscArgument(true), true}, {kvx::OscArgument(false), false},
        {kvx::OscArgument(0.999), false}, {kvx::OscArgument(-3LL), true},
    };
    for (Case const& c : cases) {
        EXPECT_TRUE(sendFloating("/help/floating", c.argument));
        EXPECT_EQ(c.on, group.GetHelpWindow().isAlwaysOnTop()) << c.argument.GetType();
        EXPECT_TRUE(sendFloating("/snapshot/hidesondeactivate", c.argument));
        EXPECT_EQ(c.on, group.GetSnapshotWindow().GetHidesOnDeactivate()) << c.argument.GetType();
    }
}

TEST_F(MaxMspOscHelpAndStatusTest, MessagesOutsideTheTablesAreDeclinedAndChangeNothing)
{
    // Each of these misses the group's tables by address, by argument count or by argument type;
    // the group also declines /snapshot/add and /snapshot/clear.
    char const* const declined[] = {
        "/help/floating",          "/help 1",        "/helpme",      "/status/font/size \"12\"",
        "/status/copytoclipboard 1", "/snapshot/copytoclipboard", "/snapshot/add", "/snapshot/clear",
        "/status/unknown",         "/gain 1",        "/help/open 1",
    };
    for (char const* text : declined) {
        EXPECT_FALSE(send(text)) << text;
        // The static WouldHandle must agree with ProcessMessage on every declined text.
        EXPECT_FALSE(MaxMspOscHelpAndStatus::WouldHandle(kvx::OscMessage::CreateFromText(text))) << text;
    }
    EXPECT_FALSE(group.GetHelpWindow().isVisible());
    EXPECT_FALSE(group.GetHelpWindow().isAlwaysOnTop());
    EXPECT_EQ(1u, object.GetSnapshotManager().GetNumSnapshots());
}

TEST_F(MaxMspOscHelpAndStatusTest, FontSizesReachThePanels)
{
    EXPECT_TRUE(send("/status/font/size 12.5"));
    EXPECT_FLOAT_EQ(12.5f, group.GetStatusWindow().GetPanel().GetList().GetFontSize());
    EXPECT_TRUE(send("/help/font/size 14"));
    EXPECT_FLOAT_EQ(14.0f, group.GetHelpWindow().GetPanel().GetList().GetFontSize());
    EXPECT_TRUE(send("/snapshot/font/size 20"));
}

TEST_F(MaxMspOscHelpAndStatusTest, TheStatusGoesToTheDesktopClipboardJoinedAsAsked)
{
    // A string argument is the separator placed between state lines; without one the lines are
    // joined by newlines.
    EXPECT_TRUE(send("/status/copytoclipboard \", \""));
    EXPECT_EQ(juce::String("/gain 0.5, /dsp/mute 0, /label \"first\""), juce::SystemClipboard::getTextFromClipboard());
    EXPECT_TRUE(send("/status/copytoclipboard"));
    EXPECT_EQ(juce::String("/gain 0.5\n/dsp/mute 0\n/label \"first\""), juce::SystemClipboard::getTextFromClipboard());
}

TEST_F(MaxMspOscHelpAndStatusTest, HidingOnDeactivationIsKeptWhileClosedAndSurvivesReopening)
{
    // A flag set while the window is closed is applied when it opens and is still set after it is
    // closed and opened again.
    EXPECT_TRUE(send("/help/hidesondeactivate 1"));
    EXPECT_TRUE(send("/help/open"));
    EXPECT_TRUE(group.GetHelpWindow().GetHidesOnDeactivate());
    EXPECT_TRUE(send("/help/close"));
    EXPECT_TRUE(send("/help/open"));
    EXPECT_TRUE(group.GetHelpWindow().GetHidesOnDeactivate());
}

TEST_F(MaxMspOscHelpAndStatusTest, MessagesFromAnotherThreadAreAppliedOnTheMessageThread)
{
    bool answers[2] = {};
    // The thread gets its answers back at once, but the window stays hidden until the message
    // thread runs the pending work, which pumpUntil does.
    std::thread scheduler([this, &answers] {
        answers[0] = send("/snapshot/open");
        answers[1] = send("/snapshot/add");
    });
    scheduler.join();
    EXPECT_TRUE(answers[0]);
    EXPECT_FALSE(answers[1]);
    EXPECT_FALSE(group.GetSnapshotWindow().isVisible());
    EXPECT_TRUE(gui_testing::pumpUntil([this] { return group.GetSnapshotWindow().isVisible(); }));
}

TEST(MaxMspOscHelpAndStatusLifetime, FreeingAGroupWithOpenWindowsClosesThemAndDropsLateMessages)
{
    PanelTestInterface object;
    int const before = juce::Desktop::getInstance().getNumComponents();
    auto group = std::make_unique<MaxMspOscHelpAndStatus>(object);
    // One window is opened by a direct call and one by message, so the desktop gains at least two
    // components.
    group->OpenStatusWinwdow();
    EXPECT_TRUE(group->ProcessMessage(kvx::OscMessage::CreateFromText("/help/open"), {}));
    EXPECT_LE(before + 2, juce::Desktop::getInstance().getNumComponents());
    // This leaves work pending for the message thread when the group is freed; the pump after the
    // reset must not reopen any window.
    std::thread([&group] { group->ProcessMessage(kvx::OscMessage::CreateFromText("/snapshot/open"), {}); }).join();
    group.reset();
    pump();
    EXPECT_EQ(before, juce::Desktop::getInstance().getNumComponents());
    // This test does not use the GuiTest fixture, so it reads the logged JUCE assertions itself
    // and expects none.
    EXPECT_EQ("", gui_testing::assertionsOfThisTest());
}

} // namespace

namespace {

// A window message in a run without any display (a host started without
// one) is refused with an error instead of ending the host.
TEST(MaxMspOscHelpAndStatusDisplay, WithoutADisplayTheGroupIsRefused)
{
    // The threadsafe style runs the statement in a freshly started copy of the test program, so
    // unsetting DISPLAY there leaves the parent's display alone.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            unsetenv("DISPLAY");
            PanelTestInterface object;
            try {
                MaxMspOscHelpAndStatus group(object);
            } catch (kvx::Exception const& e) {
                // Exit code 3 means the expected error that mentions no display, 4 means some
                // other kvx::Exception, and 5 means nothing was thrown; only 3 passes.
                std::exit(std::string(e.what()).find("no display") != std::string::npos ? 3 : 4);
            }
            std::exit(5);
        },
        ::testing::ExitedWithCode(3), "");
}

} // namespace
