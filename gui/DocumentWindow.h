#pragma once

#include "common/String.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace wimo {

// The desktop window of the help, status and snapshot windows, with three
// commands reached through the shared command manager's key mappings. It is
// hidden on the desktop after construction, removed from it when closed, and
// can be opened again any number of times.
class DocumentWindow : public juce::DocumentWindow, public juce::ApplicationCommandTarget {
public:
    enum CommandIDs {
        fullScreenCommand = 0x9000,
        closeWindowCommand = 0x9001,
        maximizeWindowCommand = 0x9002
    };

    // A given content is owned by the window; null is allowed.
    explicit DocumentWindow(juce::Component* content);
    ~DocumentWindow() override;

    // The text of the native title bar.
    void SetTitle(kvx::String const& title);
    kvx::String const& GetTitle() const noexcept { return title; }

    // Back on the desktop when needed, shown, in front, with keyboard focus.
    void SetVisibleAndToFront();
    // Hidden, then removed from the desktop (its native window is discarded).
    void Close();

    // Applied to the native window now when there is one, else at the next opening.
    void SetHidesOnDeactivate(bool shouldHide);
    bool GetHidesOnDeactivate() const noexcept { return hidesOnDeactivate; }

    int getDesktopWindowStyleFlags() const override;
    void closeButtonPressed() override;
    juce::ApplicationCommandTarget* getNextCommandTarget() override;
    void getAllCommands(juce::Array<juce::CommandID>& commands) override;
    void getCommandInfo(juce::CommandID commandID, juce::ApplicationCommandInfo& result) override;
    bool perform(InvocationInfo const& info) override;

private:
    void applyHidesOnDeactivate();
    void leaveFullScreen();

    bool hidesOnDeactivate = false;
    bool hasMinimiseButton = true;
    bool hasMaximiseButton = true;
    bool hasCloseButton = true;
    kvx::String title;
};

} // namespace wimo
