#pragma once

#include "common/String.h"

#include <array>
#include <atomic>
#include <cstddef>

namespace kvx {

// The file names the audio step asks the player to open, handed over to the
// buffering thread, which opens them: the audio thread never opens a file. A
// ring of fixed slots for one producer (the audio step) and one consumer (the
// buffering thread): handing a name over neither allocates nor waits.
class PlayerOpenRequests {
public:
    static constexpr std::size_t capacity = 4;
    static constexpr std::size_t maxNameLength = 4095;

    // Producer. False when the name is longer than a slot or no slot is free.
    bool Push(String const& name) noexcept;
    // Consumer. False when no name waits.
    bool Pop(String& name);

private:
    struct Slot {
        std::size_t length = 0;
        char text[maxNameLength + 1] = {};
    };

    std::array<Slot, capacity> slots;
    std::atomic<std::size_t> head{0};
    std::atomic<std::size_t> tail{0};
};

} // namespace kvx
