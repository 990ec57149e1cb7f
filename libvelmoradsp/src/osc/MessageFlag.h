#pragma once

#include <cstdint>

namespace kvx {

// Travels with every message and bundle an OSC interface processes and says
// how it came to be delivered. Processors branch only on restoringState.
enum class MessageFlag : int32_t {
    // From the host (alone or in a "FullPacket") or the audio thread's queue.
    normal = 0,
    // Delivered again after its leading "/set" token was removed.
    setPrefixRemoved = 1,
    // Stored state applied again: a preset load, a snapshot recall or an
    // interpolation between snapshots. What the host's set-up owns (sample
    // rate, block size) is accepted from it without being applied.
    restoringState = 2,
};

} // namespace kvx
