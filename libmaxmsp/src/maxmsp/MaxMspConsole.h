#pragma once

#include "maxmsp/ReportQueue.h"

#include "common/FixedText.h"
#include "common/HostNotifier.h"
#include "common/String.h"

#include <string_view>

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
        std::string_view const prefix = prefixOf(kind, text.ToStdString());
        owner->reports->Post(kind, prefix.empty() ? text : kvx::String(prefix) + text);
    }

    // From the audio thread: the post is made in place, without lock or memory.
    void PostInPlace(kvx::HostNotifier const&, kvx::HostNotifier::Notification const& kind,
                     std::string_view text) override
    {
        kvx::FixedText line;
        line.Append(prefixOf(kind, text));
        line.Append(text);
        owner->reports->PostInPlace(kind, line);
    }

    // The processor is gone (or going) and must not be touched any more.
    void Detach() noexcept { processor = nullptr; }

private:
    // What the console shows before the text: a failure of one message
    // says so, and a plain error says what it is.
    static std::string_view prefixOf(kvx::HostNotifier::Notification kind, std::string_view text)
    {
        using Notification = kvx::HostNotifier::Notification;
        bool const fromMessageEntry = text.starts_with("when processing ");
        switch (kind) {
        case Notification::message:
        case Notification::bugReport:
            return {};
        case Notification::warning:
            return fromMessageEntry ? "warning occurred " : "";
        case Notification::error:
            if (fromMessageEntry)
                return "error occurred ";
            return text == "unknown error occurred" ? "" : "error occurred: ";
        }
        return {};
    }

    MaxObject* owner;
    Processor* processor;
};

} // namespace maxmsp
