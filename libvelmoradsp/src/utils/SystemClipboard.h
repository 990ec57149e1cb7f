#pragma once

#include "common/String.h"

namespace kvx {

// Plain text shared through a clipboard. The library keeps one process-wide
// text clipboard; a windowing layer may install a provider that reaches the
// desktop's clipboard instead.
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

    // The provider is not owned; nullptr goes back to the process-wide clipboard.
    static void InstallProvider(Provider* provider);
};

} // namespace kvx
