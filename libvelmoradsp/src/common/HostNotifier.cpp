#include "common/HostNotifier.h"

#include <exception>

namespace kvx {

void HostNotifier::AddHostListener(Listener* listener)
{
    if (listener == nullptr || listeners.IndexOf(listener) >= 0)
        return;
    try {
        listeners.PushBack(listener);
    } catch (std::exception const&) {
        // Registration never throws: the container's exception has written its log
        // line, and a listener the list had no room for stays unregistered.
    }
}

void HostNotifier::RemoveHostListener(Listener* listener)
{
    if (listener == nullptr)
        return;
    int64_t const index = listeners.IndexOf(listener);
    if (index >= 0)
        listeners.Remove(static_cast<unsigned long>(index));
}

void HostNotifier::Send(Notification const& kind, String const& text) const
{
    // By index, so a listener that unregisters itself from inside Post cannot
    // leave the walk on a dangling iterator.
    for (unsigned long i = 0; i < listeners.Size(); ++i)
        listeners[i]->Post(*this, kind, text);
}

void HostNotifier::SendInPlace(Notification const& kind, std::string_view text) const
{
    for (unsigned long i = 0; i < listeners.Size(); ++i)
        listeners[i]->PostInPlace(*this, kind, text);
}

void HostNotifier::SendMessage(StringArray const& lines) const
{
    for (String const& line : lines)
        Send(Notification::message, line);
}

} // namespace kvx
