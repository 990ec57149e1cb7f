#pragma once

#include "utils/SystemClipboard.h"

#include <mutex>

namespace wimo {

// While windows are in use, the library's clipboard is the desktop's. Held
// through juce::SharedResourcePointer: the first holder installs it, the last
// one puts the process-wide clipboard back. The desktop's clipboard is served
// on the message thread; a copy made on another thread is handed to it.
class DesktopClipboard : public kvx::SystemClipboard::Provider {
public:
    DesktopClipboard();
    ~DesktopClipboard() override;

    void CopyText(kvx::String const& text) override;
    // Off the message thread: the last text copied through this provider.
    kvx::String GetText() override;

private:
    std::mutex mutex;
    kvx::String lastCopied;
};

} // namespace wimo
