#pragma once

#include "gui/DesktopClipboard.h"
#include "gui/DesktopDisplay.h"
#include "gui/MaxMspOscHelpWindow.h"
#include "gui/MaxMspOscSnapshotWindow.h"
#include "gui/MaxMspOscStatusWindow.h"
#include "osc/MessageFlag.h"
#include "osc/OscInterface.h"
#include "osc/OscMessage.h"

#include <memory>

namespace wimo {

// The help, status and snapshot windows of one object, and the window
// messages: those whose address begins with "/help", "/status" or
// "/snapshot" and matches one of the windows' own entries. Built hidden;
// message thread only.
class MaxMspOscHelpAndStatus {
public:
    enum class Word { none = -1, help = 0, status = 1, snapshot = 2 };

    // Raises a kvx::Exception when there is no display to open windows on.
    explicit MaxMspOscHelpAndStatus(kvx::OscInterface& oscInterface);
    ~MaxMspOscHelpAndStatus();

    MaxMspOscHelpAndStatus(MaxMspOscHelpAndStatus const&) = delete;
    MaxMspOscHelpAndStatus& operator=(MaxMspOscHelpAndStatus const&) = delete;

    // True when the message was one of the windows' own; the flag is not used.
    // Off the message thread the windows change later, on that thread, and
    // the answer is the one the message thread will reach.
    bool ProcessMessage(kvx::OscMessage const& message, kvx::MessageFlag const& flag);
    void OpenStatusWinwdow();
    // The three titles at once, as the binding gives them.
    void SetTitles(kvx::String const& help, kvx::String const& status, kvx::String const& snapshot);

    // Which window's word the address begins with, token by token.
    static Word GetWord(kvx::OscMessage const& message);
    // Whether ProcessMessage would take the message: it depends on the
    // address and the arguments only, so any thread may ask.
    static bool WouldHandle(kvx::OscMessage const& message);

    MaxMspOscHelpWindow& GetHelpWindow() noexcept { return helpWindow; }
    MaxMspOscStatusWindow& GetStatusWindow() noexcept { return statusWindow; }
    MaxMspOscSnapshotWindow& GetSnapshotWindow() noexcept { return snapshotWindow; }

private:
    bool apply(kvx::OscMessage const& message);
    DocumentWindow& window(Word word) noexcept;
    void setFontSize(Word word, float size);

    // Before any window: without a display the group is not built at all.
    struct PreparedDisplay {
        PreparedDisplay() { DesktopDisplay::Prepare(); }
    } preparedDisplay;
    // The library's copies reach the desktop while any group exists.
    juce::SharedResourcePointer<DesktopClipboard> clipboard;
    MaxMspOscHelpWindow helpWindow;
    MaxMspOscStatusWindow statusWindow;
    MaxMspOscSnapshotWindow snapshotWindow;
    // Tells a hand-over that arrives after the group is gone to do nothing.
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);
};

} // namespace wimo
