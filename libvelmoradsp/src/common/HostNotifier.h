#pragma once

#include "common/String.h"
#include "common/StringArray.h"
#include "containers/Vector.h"

#include <cstdint>
#include <string_view>

namespace kvx {

// The one road by which library components report text to the user: every
// registered listener (the host's console, say) receives each notification in
// registration order, on the reporting thread, unformatted and unfiltered.
// Sending may come from any thread; adding and removing listeners is not
// guarded, so it happens while nothing can report: before a component's
// threads start reporting and after they have stopped.
class HostNotifier {
public:
    enum class Notification : int32_t { message = 0, warning = 1, error = 2, bugReport = 3 };

    class Listener {
    public:
        virtual ~Listener() = default;
        // A listener removes itself from its notifiers before it is destroyed.
        virtual void Post(HostNotifier const& sender, Notification const& kind, String const& text) = 0;
        // A notification from a thread that may neither lock nor allocate
        // (the audio thread); the text lasts for the call only. A listener
        // that serves such a thread takes it as it is; by default it is
        // posted as any other.
        virtual void PostInPlace(HostNotifier const& sender, Notification const& kind, std::string_view text)
        {
            Post(sender, kind, String(text));
        }
    };

    HostNotifier() = default;
    HostNotifier(HostNotifier const&) = delete;
    HostNotifier& operator=(HostNotifier const&) = delete;
    // Listeners are not owned: destruction only forgets them.
    virtual ~HostNotifier() = default;

    // Null and already registered listeners are ignored.
    virtual void AddHostListener(Listener* listener);
    // Null and unknown listeners are ignored; the others keep their order.
    virtual void RemoveHostListener(Listener* listener);

    // A listener's exception leaves Send: later listeners miss that notification.
    void Send(Notification const& kind, String const& text) const;
    // The same through each listener's PostInPlace: nothing is allocated here.
    void SendInPlace(Notification const& kind, std::string_view text) const;
    void SendMessage(String const& text) const { Send(Notification::message, text); }
    void SendWarning(String const& text) const { Send(Notification::warning, text); }
    void SendError(String const& text) const { Send(Notification::error, text); }
    // One message per line, in order.
    void SendMessage(StringArray const& lines) const;

    unsigned long GetNumListeners() const noexcept { return listeners.Size(); }

private:
    Vector<Listener*> listeners;
};

} // namespace kvx
