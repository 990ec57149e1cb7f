#include "memory/SpareBlock.h"

#include <new>

namespace kvx {

namespace {

struct Room {
    void* block = nullptr;
    std::size_t bytes = 0;
    // Opened by the thread's first Take, so that a thread that only lets
    // blocks go (the audio thread) never sets up a room, which allocates.
    bool open = false;
    // Set once the thread's end has freed the room: blocks let go later (by
    // static objects at the process's end) go back to the heap.
    bool closed = false;
};

// Trivially destructible, so that it can still be read after the thread's
// destructors have run.
thread_local Room room;

// Frees the spare block when its thread ends.
struct RoomRelease {
    RoomRelease() noexcept = default;
    RoomRelease(RoomRelease const&) = delete;
    RoomRelease& operator=(RoomRelease const&) = delete;
    ~RoomRelease()
    {
        // Unsized: the sized form is declared only where the compiler enables
        // sized deallocation, and the plain one frees any block of ::operator new.
        if (room.block != nullptr)
            ::operator delete(room.block);
        room = Room{nullptr, 0, false, true};
    }
};

thread_local RoomRelease release;

} // namespace

void* SpareBlock::Take(std::size_t bytes) noexcept
{
    if (!room.open && !room.closed) {
        // The first use on the thread registers the release at its end.
        static_cast<void>(&release);
        room.open = true;
    }
    if (room.block == nullptr || room.bytes != bytes)
        return nullptr;
    void* const block = room.block;
    room.block = nullptr;
    return block;
}

bool SpareBlock::Keep(void* block, std::size_t bytes) noexcept
{
    if (!room.open || room.closed || room.block != nullptr)
        return false;
    room.block = block;
    room.bytes = bytes;
    return true;
}

} // namespace kvx
