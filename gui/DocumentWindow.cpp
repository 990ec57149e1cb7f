/*
 * Wraps juce::DocumentWindow for the panels. The window is put on the desktop hidden when made,
 * shown and focused on demand, and closing only hides it and takes it off the desktop. Full
 * screen, close and maximize are commands of the manager GetApplicationCommandManager returns,
 * whose key mappings send their shortcuts to perform. Every path that leaves the desktop first
 * gives up full screen.
 */
#include "gui/DocumentWindow.h"

#include "gui/WindowToolkit.h"

namespace wimo {

DocumentWindow::DocumentWindow(juce::Component* content)
    : juce::DocumentWindow("title", juce::Colours::lightgrey, juce::DocumentWindow::allButtons, false)
{
    setUsingNativeTitleBar(true);
    setDropShadowEnabled(true);
    setOpaque(juce::Desktop::canUseSemiTransparentWindows());
    setResizable(true, true);
    // The peer exists before any content is set; setVisible(false) below keeps it hidden until
    // SetVisibleAndToFront.
    juce::ResizableWindow::addToDesktop();
    if (content != nullptr) {
        setContentOwned(content, true);
        // Centred at the size the owned content gave the window.
        centreWithSize(getWidth(), getHeight());
    }
    setVisible(false);

    juce::ApplicationCommandManager* const manager = GetApplicationCommandManager();
    // Registers the three commands from getAllCommands; the key listener added here is removed
    // again in the destructor.
    manager->registerAllCommandsForTarget(this);
    addKeyListener(manager->getKeyMappings());
    setWantsKeyboardFocus(true);
}

DocumentWindow::~DocumentWindow()
{
    // Full screen is dropped before the window leaves the desktop, so the desktop never keeps a
    // pointer to it.
    leaveFullScreen();
    removeKeyListener(GetApplicationCommandManager()->getKeyMappings());
    removeFromDesktop();
}

void DocumentWindow::SetTitle(kvx::String const& newTitle)
{
    title = newTitle;
    setName(ToJuceString(title));
}

void DocumentWindow::SetVisibleAndToFront()
{
    // Close took the window off the desktop, so showing it again puts it back first.
    if (!isOnDesktop())
        juce::ResizableWindow::addToDesktop();
    setVisible(true);
    toFront(true);
    grabKeyboardFocus();
    applyHidesOnDeactivate();
}

void DocumentWindow::Close()
{
    leaveFullScreen();
    setVisible(false);
    removeFromDesktop();
}

// The desktop keeps a plain pointer to its full-screen window: a window that
// left the desktop or was destroyed while full screen would leave it dangling.
void DocumentWindow::leaveFullScreen()
{
    juce::Desktop& desktop = juce::Desktop::getInstance();
    if (desktop.getKioskModeComponent() == this)
        desktop.setKioskModeComponent(nullptr);
}

void DocumentWindow::SetHidesOnDeactivate(bool shouldHide)
{
    hidesOnDeactivate = shouldHide;
    applyHidesOnDeactivate();
}

// Only an AppKit window can hide itself while its application is inactive;
// elsewhere the flag is kept and has no effect.
void DocumentWindow::applyHidesOnDeactivate()
{
}

int DocumentWindow::getDesktopWindowStyleFlags() const
{
    int flags = juce::DocumentWindow::getDesktopWindowStyleFlags();
    // Adds a button flag for each button the base class was asked for, here all of them.
    if (hasMinimiseButton)
        flags |= juce::ComponentPeer::windowHasMinimiseButton;
    if (hasMaximiseButton)
        flags |= juce::ComponentPeer::windowHasMaximiseButton;
    if (hasCloseButton)
        flags |= juce::ComponentPeer::windowHasCloseButton;
    return flags;
}

void DocumentWindow::closeButtonPressed()
{
    Close();
}

juce::ApplicationCommandTarget* DocumentWindow::getNextCommandTarget()
{
    // Commands this window does not handle go to the first parent component that is itself a
    // command target.
    return findFirstTargetParentComponent();
}

void DocumentWindow::getAllCommands(juce::Array<juce::CommandID>& commands)
{
    commands.add(fullScreenCommand, closeWindowCommand, maximizeWindowCommand);
}

void DocumentWindow::getCommandInfo(juce::CommandID commandID, juce::ApplicationCommandInfo& result)
{
    auto const control = juce::ModifierKeys::ctrlModifier;
    auto const command = juce::ModifierKeys::commandModifier;
    switch (commandID) {
    case fullScreenCommand:
        result.setInfo("full screen", "set full screen", "window", 0);
        // Full screen has two default keys, ctrl-F and command-F; close below has ctrl-W and
        // command-W, and maximize only shift-F.
        result.addDefaultKeypress('f', control);
        result.addDefaultKeypress('f', command);
        break;
    case closeWindowCommand:
        result.setInfo("close window", "close window", "window", 0);
        result.addDefaultKeypress('w', control);
        result.addDefaultKeypress('w', command);
        break;
    case maximizeWindowCommand:
        result.setInfo("maximize window", "maximize window", "window", 0);
        result.addDefaultKeypress('f', juce::ModifierKeys::shiftModifier);
        break;
    default:
        break;
    }
}

bool DocumentWindow::perform(InvocationInfo const& info)
{
    juce::Desktop& desktop = juce::Desktop::getInstance();
    switch (info.commandID) {
    case fullScreenCommand:
        // The same command toggles: a window already in full screen leaves it.
        if (desktop.getKioskModeComponent() == this)
            desktop.setKioskModeComponent(nullptr);
        else
            desktop.setKioskModeComponent(this, true);
        return true;
    case closeWindowCommand:
        Close();
        return true;
    case maximizeWindowCommand:
        // Fills the user area of the display under the window's top-left corner; if no display is
        // found nothing moves, yet the command counts as handled.
        if (auto const* display = desktop.getDisplays().getDisplayForPoint(getScreenPosition()))
            setBounds(display->userArea);
        return true;
    default:
        // Unknown commands are reported as not handled.
        return false;
    }
}

} // namespace wimo
