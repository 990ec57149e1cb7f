/*
 * A single-producer, single-consumer queue over four fixed slots: head and tail only ever grow, a
 * position's slot is that position modulo the capacity, and tail minus head is the number of names
 * waiting.
 */
#include "dsp/PlayerOpenRequests.h"

#include <cstring>
#include <string_view>

namespace kvx {

bool PlayerOpenRequests::Push(String const& name) noexcept
{
    std::size_t const length = name.Length();
    std::size_t const position = tail.load(std::memory_order_relaxed);
    // Full when tail is four ahead of head, for example head 5 and tail 9; the acquire load makes
    // a slot the consumer freed visible before it is overwritten.
    if (length > maxNameLength || position - head.load(std::memory_order_acquire) == capacity)
        return false;
    Slot& slot = slots[position % capacity];
    std::memcpy(slot.text, name.GetCString(), length);
    slot.length = length;
    // The release store publishes the copied text and length before the consumer can see the new
    // tail.
    tail.store(position + 1, std::memory_order_release);
    return true;
}

bool PlayerOpenRequests::Pop(String& name)
{
    std::size_t const position = head.load(std::memory_order_relaxed);
    if (position == tail.load(std::memory_order_acquire))
        return false;
    Slot const& slot = slots[position % capacity];
    name = String(std::string_view(slot.text, slot.length));
    // The name is copied out before head advances, so the producer cannot reuse the slot while it
    // is read.
    head.store(position + 1, std::memory_order_release);
    return true;
}

} // namespace kvx
