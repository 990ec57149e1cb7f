#include "gui/MessageLoop.h"

#include <juce_events/juce_events.h>

namespace juce {
// JUCE's own step of its Linux event loop (not in its public headers).
bool dispatchNextMessageOnSystemQueue(bool returnIfNoPendingMessages);
} // namespace juce

namespace wimo {

namespace {

// Messages that post further messages could keep the loop busy for ever; the
// rest waits for the next call.
constexpr int maximumRounds = 256;

} // namespace

int DispatchPendingMessages()
{
    auto* manager = juce::MessageManager::getInstanceWithoutCreating();
    if (manager == nullptr || !manager->isThisTheMessageThread())
        return 0;
    int rounds = 0;
    while (rounds < maximumRounds && juce::dispatchNextMessageOnSystemQueue(true))
        ++rounds;
    return rounds;
}

} // namespace wimo
