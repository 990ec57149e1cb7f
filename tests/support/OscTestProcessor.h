#pragma once

#include "DspTestProcessor.h"

#include "common/HostNotifier.h"
#include "dsp/AudioProcessorWithOscInAudioInterrupt.h"

#include <string>
#include <utility>
#include <vector>

namespace dsp_testing {

// A processor with OSC that logs the integers of its own "/log" messages,
// throws something that is no standard exception on "/throw", and documents
// one message of its own.
class OscTestProcessor : public TestProcessor<kvx::AudioProcessorWithOscInAudioInterrupt> {
public:
    using TestProcessor::TestProcessor;
    using AudioProcessorWithOscInAudioInterrupt::getDspStatus;
    using AudioProcessorWithOscInAudioInterrupt::processBundle;

    bool ProcessMessage(kvx::OscMessage const& message, kvx::MessageFlag const& flag) override
    {
        if (processCommonAndDspMessage(message, flag))
            return true;
        if (message.PatternMatches("/throw"))
            throw 42;
        if (!message.PatternMatches("/log") || !message.CheckArgumentsFormat("i", true))
            return false;
        kvx::OscArgument const& value = message[0];
        log.push_back(value.GetType() == 'h' ? int(value.GetInt64()) : value.GetInt32());
        return true;
    }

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
    kvx::OscDocumentation getOscDocumentation() const override
    {
        kvx::OscDocumentation documentation;
        documentation.Add(kvx::OscAddressPattern("/log"), 'i', kvx::String("log a number"), kvx::String("log"));
        return documentation;
    }
    bool supportsOscDspMessages() const override { return dspMessages; }
};

// What the processor reports to the host, kind and text.
class Console : public kvx::HostNotifier::Listener {
public:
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
