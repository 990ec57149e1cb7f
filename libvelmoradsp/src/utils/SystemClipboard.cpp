/*
 * Sends clipboard reads and writes either to an installed provider or to the platform clipboard.
 * The choice is made under one mutex, so InstallProvider cannot swap the provider in the middle of
 * a call. Every exception is swallowed, and a failed read gives empty text.
 */
#include "utils/SystemClipboard.h"

#include <mutex>

namespace kvx {

namespace {

struct ClipboardState {
    std::mutex mutex;
    SystemClipboard::Provider* provider = nullptr;
};

ClipboardState& state()
{
    // A function-local static is built on first use, so callers running in other files' static
    // initialisers still find the mutex ready.
    static ClipboardState clipboard;
    return clipboard;
}

} // namespace

void SystemClipboard::CopyTextToClipboard(String const& text)
{
    ClipboardState& clipboard = state();
    std::lock_guard<std::mutex> lock(clipboard.mutex);
    try {
        (clipboard.provider != nullptr ? *clipboard.provider : platformClipboard()).CopyText(text);
    } catch (...) {
        // A clipboard that refuses the text is not worth failing the caller's work for.
    }
}

String SystemClipboard::GetTextFromClipboard()
{
    ClipboardState& clipboard = state();
    std::lock_guard<std::mutex> lock(clipboard.mutex);
    try {
        return (clipboard.provider != nullptr ? *clipboard.provider : platformClipboard()).GetText();
    } catch (...) {
        return String();
    }
}

void SystemClipboard::InstallProvider(Provider* provider)
{
    ClipboardState& clipboard = state();
    std::lock_guard<std::mutex> lock(clipboard.mutex);
    clipboard.provider = provider;
}

} // namespace kvx
