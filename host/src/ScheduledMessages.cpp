/*
 * Puts scheduled messages into the lock-free ring. A writer reserves a run of consecutive records
 * by moving `claimed` forward with a compare-exchange, then fills them in. It then publishes each
 * record by setting its sequence to turn + 1, which is the value takeAll waits for before reading.
 */
#include "ScheduledMessages.h"

#include <algorithm>

namespace maxhost {

ScheduledMessages::ScheduledMessages()
{
    // Record i starts with sequence i, so it is free for turn i of the first round; takeAll sets
    // it to turn + capacity for the next round.
    for (std::size_t i = 0; i < capacity; ++i)
        records[i].sequence.store(i, std::memory_order_relaxed);
}

// A record is free for a turn when its sequence is that turn.
ScheduledMessages::Claim ScheduledMessages::check(std::uint64_t turn, std::size_t span) const noexcept
{
    for (std::size_t i = 0; i < span; ++i) {
        std::uint64_t const sequence = records[(turn + i) % capacity].sequence.load(std::memory_order_acquire);
        // A sequence behind the turn means the record still holds a message of the round before
        // that has not been taken.
        if (sequence < turn + i)
            return Claim::full;
        // A sequence ahead of the turn means another put has already claimed this record.
        if (sequence > turn + i)
            return Claim::stale;
    }
    return Claim::free;
}

void ScheduledMessages::publish(std::uint64_t turn) noexcept
{
    records[turn % capacity].sequence.store(turn + 1, std::memory_order_release);
}

bool ScheduledMessages::put(double due, const void* owner, method fn, t_symbol* s, short argc, const t_atom* argv) noexcept
{
    short const count = argc > 0 && argv != nullptr ? argc : 0;
    // One record for every eight atoms, one at least: 0 atoms takes 1 record, 8 atoms take 1, and
    // 9 take 2.
    std::size_t const needed = std::max<std::size_t>(1, (static_cast<std::size_t>(count) + atomsPerRecord - 1) / atomsPerRecord);
    std::uint64_t turn = claimed.load(std::memory_order_relaxed);
    std::size_t skip;
    for (;;) {
        std::size_t const slot = turn % capacity;
        // A run that would cross the ring's end skips the records up to the end. For example, slot
        // 1022 with 3 records needed skips 2, and the message starts at slot 0.
        skip = slot + needed > capacity ? capacity - slot : 0;
        // A message that needs more records than the ring holds, skip included, can never fit.
        if (skip + needed > capacity)
            return false;
        Claim const claim = check(turn, skip + needed);
        if (claim == Claim::full)
            return false;
        if (claim == Claim::stale)
            turn = claimed.load(std::memory_order_relaxed);
        else if (claimed.compare_exchange_weak(turn, turn + skip + needed, std::memory_order_relaxed))
            break;
    }

    for (std::size_t i = 0; i < skip; ++i) {
        // Skipped records are published at once with span 0, so takeAll steps over them without
        // taking a message.
        records[(turn + i) % capacity].span = 0;
        publish(turn + i);
    }
    std::uint64_t const first = turn + skip;
    Record& r = records[first % capacity];
    r.span = needed;
    r.due = due;
    r.owner = owner;
    r.fn = fn;
    r.s = s;
    r.argc = count;
    // The atoms go into the shared array at the first record's index times eight, so all of a
    // message's atoms lie in one run.
    std::copy_n(argv, count, atoms.begin() + static_cast<std::ptrdiff_t>((first % capacity) * atomsPerRecord));
    // The message's other records go out before its first, which the taking
    // side reads first.
    for (std::size_t i = 1; i < needed; ++i) {
        records[(first + i) % capacity].span = 0;
        publish(first + i);
    }
    publish(first);
    return true;
}

} // namespace maxhost
