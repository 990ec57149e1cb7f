#pragma once

namespace wimo {

// The desktop the windows go to. Before the first window opens it makes sure
// there is a display at all (without one the window system would end the
// host process) and that the window-manager atoms JUCE names exist, which a
// bare X server without a window manager lacks. Message thread only.
class DesktopDisplay {
public:
    DesktopDisplay() = delete;

    // Raises a kvx::Exception when no display can be opened.
    static void Prepare();
};

} // namespace wimo
