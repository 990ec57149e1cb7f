/*
 * Routes the library's clipboard to the desktop's through JUCE on the message thread, and keeps
 * the last copied text under a mutex for readers on other threads.
 */
#include "gui/DesktopClipboard.h"

#include "gui/WindowToolkit.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace wimo {

DesktopClipboard::DesktopClipboard()
{
    kvx::SystemClipboard::InstallProvider(this);
}

DesktopClipboard::~DesktopClipboard()
{
    kvx::SystemClipboard::InstallProvider(nullptr);
}

void DesktopClipboard::CopyText(kvx::String const& text)
{
    {
        std::lock_guard<std::mutex> const hold(mutex);
        // Stored before the desktop copy, so another thread reading right after sees this text
        // even while the copy is still queued.
        lastCopied = text;
    }
    juce::String const copied = ToJuceString(text);
    // Off the message thread the copy is queued; the lambda holds its own copy of the text, so it
    // outlives this call.
    if (juce::MessageManager::existsAndIsCurrentThread())
        juce::SystemClipboard::copyTextToClipboard(copied);
    else
        juce::MessageManager::callAsync([copied] { juce::SystemClipboard::copyTextToClipboard(copied); });
}

kvx::String DesktopClipboard::GetText()
{
    if (juce::MessageManager::existsAndIsCurrentThread())
        return FromJuceString(juce::SystemClipboard::getTextFromClipboard());
    std::lock_guard<std::mutex> const hold(mutex);
    return lastCopied;
}

} // namespace wimo
