#pragma once

#include "common/String.h"

namespace kvx {

// Plain text shared through a clipboard: the platform's own (on Linux one
// process-wide text), unless a windowing layer installs a provider that reaches
// the desktop's clipboard instead.
class SystemClipboard {
public:
    SystemClipboard() = delete;

    class Provider {
    public:
        virtual ~Provider() = default;
        virtual void CopyText(String const& text) = 0;
        virtual String GetText() = 0;
    };

    // Replaces the clipboard's contents with the text. Never fails visibly.
    static void CopyTextToClipboard(String const& text);
    static String GetTextFromClipboard();

    // The provider is not owned; nullptr goes back to the platform's clipboard.
    static void InstallProvider(Provider* provider);

private:
    // Platform operation: the clipboard used while no provider is installed,
    // called under the clipboard's lock.
    static Provider& platformClipboard();
};

} // namespace kvx
