#pragma once

#include "osc/OscMessage.h"
#include "osc/OscSnapshotManager.h"
#include "osc/PreparedFileLoad.h"

#include <memory>

namespace kvx {

// What the thread that queues a message makes for it, so that the audio
// thread that runs it neither parses an address, nor reads a file, nor takes
// the snapshots' lock: a snapshot recall, a file load with the file read, the
// message without its "/set" prefixes; and where the message is to run.
struct QueuedPreparation {
    OscMessage const* message = nullptr;
    std::unique_ptr<OscSnapshotManager::PreparedRecall> recall;
    std::unique_ptr<PreparedFileLoad> fileLoad;
    std::unique_ptr<OscMessage> withoutSet;
    // Every row it matches works on the main thread.
    bool onMainThread = false;

    // Nothing was made: the queue keeps no record of the message.
    bool IsEmpty() const noexcept
    {
        return recall == nullptr && fileLoad == nullptr && withoutSet == nullptr && !onMainThread;
    }
};

} // namespace kvx
