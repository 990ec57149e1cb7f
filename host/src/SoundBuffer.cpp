/*
 * Implements the buffer~ user count and change gate, and a BufferRef's removal from the runtime's
 * buffer list.
 */
#include "SoundBuffer.h"

#include "Runtime.h"

#include <thread>

namespace maxhost {

float* SoundBuffer::lock()
{
    // Counting in before checking `changing` means beginChange() either waits for this user or
    // this call backs off.
    users.fetch_add(1);
    if (changing.load() || samples.empty()) {
        users.fetch_sub(1);
        return nullptr;
    }
    return samples.data();
}

void SoundBuffer::unlock()
{
    users.fetch_sub(1);
}

void SoundBuffer::beginChange()
{
    changing.store(true);
    while (users.load() != 0)
        std::this_thread::yield();
}

BufferRef::~BufferRef()
{
    Runtime::get().buffers.removeRef(this);
}

} // namespace maxhost
