#pragma once

#include "maxmsp/ReportQueue.h"

#include "common/HostNotifier.h"
#include "common/String.h"

namespace maxmsp {

// Shows the notifications of an object's processor, and of everything below
// it, in the host's console, attributed to the object and prefixed by kind.
// It goes through the object's report queue, so that a notification from the
// audio thread keeps its place among the object's other reports.
template <typename MaxObject, typename Processor>
class MaxMspConsole : public kvx::HostNotifier::Listener {
public:
    MaxMspConsole(MaxObject* owner, Processor* processor) : owner(owner), processor(processor) {}

    ~MaxMspConsole() override
    {
        if (processor != nullptr)
            processor->RemoveHostListener(this);
    }

    MaxMspConsole(MaxMspConsole const&) = delete;
    MaxMspConsole& operator=(MaxMspConsole const&) = delete;

    void Post(kvx::HostNotifier const&, kvx::HostNotifier::Notification const& kind, kvx::String const& text) override
    {
        using Notification = kvx::HostNotifier::Notification;
        static kvx::String const whenProcessing("when processing ");
        bool const fromMessageEntry = text.IndexOfFirstOccurence(whenProcessing, kvx::Case::sensitive) == 0;
        switch (kind) {
        case Notification::message:
        case Notification::bugReport:
            owner->reports->Post(kind, text);
            break;
        case Notification::warning:
            owner->reports->Post(kind, fromMessageEntry ? "warning occurred " + text : text);
            break;
        case Notification::error:
            if (fromMessageEntry)
                owner->reports->Post(kind, "error occurred " + text);
            else if (text == "unknown error occurred")
                owner->reports->Post(kind, text);
            else
                owner->reports->Post(kind, "error occurred: " + text);
            break;
        }
    }

    // The processor is gone (or going) and must not be touched any more.
    void Detach() noexcept { processor = nullptr; }

private:
    MaxObject* owner;
    Processor* processor;
};

} // namespace maxmsp
