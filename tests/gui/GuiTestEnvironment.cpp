#include "GuiTestEnvironment.h"

#include "VirtualDisplay.h"
#include "gui/MessageLoop.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>


namespace gui_testing {

namespace {

std::string display;
// Kept for the whole program, and held here so that the leak checker sees it in use.
testing_support::VirtualDisplay* virtualDisplay = nullptr;
Display* testConnection = nullptr;

// JUCE logs its assertions through the current logger; each one is kept so
// that the test during which it fired fails.
class AssertionLog : public juce::Logger {
public:
    void logMessage(juce::String const& message) override
    {
        std::lock_guard<std::mutex> const guard(lock);
        if (message.contains("JUCE Assertion failure"))
            text += message.toStdString() + "\n";
    }
    std::string take()
    {
        std::lock_guard<std::mutex> const guard(lock);
        return std::exchange(text, {});
    }

private:
    std::mutex lock;
    std::string text;
};

AssertionLog* assertionLog = nullptr;

// A bare server has no window manager, so the protocol atoms JUCE sets on its
// windows do not exist yet and Xlib would end the process; this connection
// creates them and stays open so that they live as long as the test program.
void internWindowManagerAtoms(std::string const& name)
{
    testConnection = XOpenDisplay(name.c_str());
    if (testConnection == nullptr)
        throw std::runtime_error("cannot open display " + name);
    for (char const* atom : {"WM_PROTOCOLS", "WM_DELETE_WINDOW", "WM_TAKE_FOCUS", "_NET_WM_PING", "WM_STATE",
                             "WM_CHANGE_STATE"})
        XInternAtom(testConnection, atom, False);
    XSync(testConnection, False);
}

void fakeKey(unsigned long keySymbol, bool down)
{
    KeyCode const code = XKeysymToKeycode(testConnection, keySymbol);
    XTestFakeKeyEvent(testConnection, code, down ? True : False, CurrentTime);
}

class Environment : public ::testing::Environment {
public:
    void SetUp() override
    {
        virtualDisplay = new testing_support::VirtualDisplay;
        display = virtualDisplay->name();
        setenv("DISPLAY", display.c_str(), 1);
        internWindowManagerAtoms(display);
        juce::initialiseJuce_GUI();
        assertionLog = new AssertionLog;
        juce::Logger::setCurrentLogger(assertionLog);
    }
};

// Registered before main runs, as gtest_main offers no other hook.
bool const registered = [] {
    ::testing::AddGlobalTestEnvironment(new Environment);
    return true;
}();

} // namespace

std::string displayName()
{
    return virtualDisplay != nullptr ? virtualDisplay->name() : display;
}

void pump()
{
    wimo::DispatchPendingMessages();
}

bool pumpUntil(std::function<bool()> const& condition)
{
    auto const giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    for (;;) {
        pump();
        if (condition())
            return true;
        if (std::chrono::steady_clock::now() > giveUp)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

namespace {

bool isViewable(juce::Component& window)
{
    juce::ComponentPeer* const peer = window.getPeer();
    if (peer == nullptr)
        return false;
    XWindowAttributes attributes;
    auto const handle = static_cast<Window>(reinterpret_cast<juce::pointer_sized_uint>(peer->getNativeHandle()));
    return XGetWindowAttributes(testConnection, handle, &attributes) != 0 && attributes.map_state == IsViewable;
}

// Lies over the whole window and draws nothing: when it is painted, so is
// everything beneath it, in the same pass.
class PaintWitness : public juce::Component {
public:
    explicit PaintWitness(juce::Component& window) : watched(window)
    {
        setInterceptsMouseClicks(false, false);
        setOpaque(false);
        setBounds(window.getLocalBounds());
        // A window's own children are added past the window's content on purpose.
        watched.juce::Component::addAndMakeVisible(this);
    }
    ~PaintWitness() override { watched.juce::Component::removeChildComponent(this); }

    void paint(juce::Graphics&) override { painted = true; }
    bool painted = false;

private:
    juce::Component& watched;
};

} // namespace

bool pumpUntilPainted(juce::Component& window)
{
    if (!pumpUntil([&window] { return isViewable(window); }))
        return false;
    // Added once the window is mapped, so that the paint it asks for is one the display shows.
    PaintWitness const witness(window);
    bool const painted = pumpUntil([&witness] { return witness.painted; });
    XSync(testConnection, False);
    return painted;
}

void click(juce::Button& button)
{
    button.triggerClick();
    pump();
}

void typeKey(unsigned long keySymbol, int modifiers)
{
    std::vector<unsigned long> held;
    if ((modifiers & juce::ModifierKeys::shiftModifier) != 0)
        held.push_back(XK_Shift_L);
    if ((modifiers & juce::ModifierKeys::ctrlModifier) != 0)
        held.push_back(XK_Control_L);
    if ((modifiers & juce::ModifierKeys::altModifier) != 0)
        held.push_back(XK_Alt_L);
    for (unsigned long key : held)
        fakeKey(key, true);
    fakeKey(keySymbol, true);
    fakeKey(keySymbol, false);
    for (auto it = held.rbegin(); it != held.rend(); ++it)
        fakeKey(*it, false);
    XSync(testConnection, False);
}

juce::Image render(juce::Component& component)
{
    return component.createComponentSnapshot(component.getLocalBounds(), true, 1.0f);
}

void savePng(juce::Image const& image, std::string const& path)
{
    juce::File const file(path);
    file.deleteFile();
    juce::FileOutputStream stream(file);
    juce::PNGImageFormat().writeImageToStream(image, stream);
}

::testing::AssertionResult coloursAreClose(juce::Colour expected, juce::Colour actual, int tolerance)
{
    auto const off = [tolerance](int a, int b) { return std::abs(a - b) > tolerance; };
    if (off(expected.getAlpha(), actual.getAlpha()) || off(expected.getRed(), actual.getRed())
        || off(expected.getGreen(), actual.getGreen()) || off(expected.getBlue(), actual.getBlue()))
        return ::testing::AssertionFailure()
               << "expected " << expected.toDisplayString(true) << ", got " << actual.toDisplayString(true);
    return ::testing::AssertionSuccess();
}

juce::Rectangle<int> darkArea(juce::Image const& image, int threshold)
{
    juce::Rectangle<int> area;
    bool any = false;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x) {
            juce::Colour const c = image.getPixelAt(x, y);
            if (c.getAlpha() < 128 || c.getRed() + c.getGreen() + c.getBlue() > 3 * threshold)
                continue;
            juce::Rectangle<int> const pixel(x, y, 1, 1);
            area = any ? area.getUnion(pixel) : pixel;
            any = true;
        }
    return area;
}

std::string assertionsOfThisTest()
{
    return assertionLog != nullptr ? assertionLog->take() : std::string();
}

void GuiTest::SetUp()
{
    assertionsOfThisTest();
}

void GuiTest::TearDown()
{
    pump();
    EXPECT_EQ("", assertionsOfThisTest());
}

} // namespace gui_testing
