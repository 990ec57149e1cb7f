/*
 * Builds a test processor that registers its own OSC route table as a route level, plus a listener
 * that records each host notification. The routes live in a static array, so the table's span
 * stays valid. /log appends its integer to log and /throw throws an int. The state reports /log,
 * and whether DSP messages are supported follows dspMessages.
 */
#pragma once

#include "DspTestProcessor.h"

#include "common/HostNotifier.h"
#include "dsp/AudioProcessorWithOscInAudioInterrupt.h"

#include <span>
#include <string>
#include <utility>
#include <vector>

namespace dsp_testing {

// A processor with OSC that logs the integers of its own "/log" messages,
// throws something that is no standard exception on "/throw", and documents
// one message of its own.
class OscTestProcessor : public TestProcessor<kvx::AudioProcessorWithOscInAudioInterrupt> {
public:
    template <typename... Arguments>
    explicit OscTestProcessor(Arguments&&... arguments)
        : TestProcessor(std::forward<Arguments>(arguments)...), ownLevel(*this, ownRoutes())
    {
        // This runs only after the base and ownLevel, which refers to this object, are
        // constructed.
        addRouteLevel(ownLevel);
    }
    using AudioProcessorWithOscInAudioInterrupt::getDspStatus;
    using AudioProcessorWithOscInAudioInterrupt::processBundle;

    kvx::CriticalSection const& queueLock() const { return getQueueLock(); }

    std::vector<int> log;
    bool dspMessages = true;

protected:
    kvx::OscBundle getStateAsOscBundle() const override
    {
        kvx::OscBundle state;
        state.AddMessage("/log", 7ll);
        return state;
    }
    bool supportsOscDspMessages() const override { return dspMessages; }

private:
    static std::span<kvx::OscRoute<OscTestProcessor> const> ownRoutes()
    {
        using Message = kvx::OscMessage const&;
        using Flag = kvx::MessageFlag const&;
        // The array is static, so the returned span outlives the call; the /throw handler never
        // returns, and its int escapes any std::exception handler.
        static constexpr kvx::OscRoute<OscTestProcessor> routes[] = {
            {.addresses = {"/throw"},
             .types = nullptr,
             .handle = [](OscTestProcessor&, Message, Flag) -> bool { throw 42; },
             .hidden = "a fault of its own"},
            {{"/log"}, "i",
             [](OscTestProcessor& p, Message m, Flag) {
                 kvx::OscArgument const& value = m[0];
                 // Both 32-bit and 64-bit integer arguments are accepted; a 64-bit value is cast
                 // to int.
                 p.log.push_back(value.GetType() == 'h' ? int(value.GetInt64()) : value.GetInt32());
                 return true;
             },
             "log a number", "log"},
        };
        return routes;
    }

    kvx::OscRouteTable<OscTestProcessor> ownLevel;
};

// What the processor reports to the host, kind and text.
class Console : public kvx::HostNotifier::Listener {
public:
    // The listener holds the notifier by reference and removes itself on destruction, so the
    // notifier must outlive it.
    explicit Console(kvx::HostNotifier& notifier) : notifier(notifier) { notifier.AddHostListener(this); }
    ~Console() override { notifier.RemoveHostListener(this); }

    void Post(kvx::HostNotifier const&, kvx::HostNotifier::Notification const& kind, kvx::String const& text) override
    {
        posts.emplace_back(kind, text.ToStdString());
    }

    std::vector<std::string> texts() const
    {
        std::vector<std::string> result;
        for (auto const& post : posts)
            result.push_back(post.second);
        return result;
    }

    std::vector<std::pair<kvx::HostNotifier::Notification, std::string>> posts;

private:
    kvx::HostNotifier& notifier;
};

} // namespace dsp_testing
