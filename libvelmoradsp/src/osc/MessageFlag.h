#pragma once

#include <cstdint>

namespace kvx {

// Travels unchanged with every message and bundle an OSC interface processes.
// Nothing branches on it; it only says how a message came to be delivered.
enum class MessageFlag : int32_t {
    // From the host, the audio thread's queue, a snapshot or an interpolation.
    normal = 0,
    // Delivered again after its leading "/set" token was removed.
    setPrefixRemoved = 1,
};

} // namespace kvx
