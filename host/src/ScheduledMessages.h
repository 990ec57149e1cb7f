#pragma once

#include "ext_mess.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

namespace maxhost {

// schedule_delay() is called from perform routines, where nothing may
// allocate or wait: the message goes into fixed records without a lock, and
// the scheduler takes the records over under its own lock. A message takes
// one record for every eight of its atoms (one at least), side by side, so
// that its atoms lie in one run; where the records left before the end of the
// ring are too few, they are skipped. Any thread may put; one thread at a
// time takes. Each record's sequence number says whether it is free for the
// put of that turn or written for the take of that turn.
class ScheduledMessages {
public:
    static constexpr std::size_t capacity = 1024;
    static constexpr std::size_t atomsPerRecord = 8;

    // A message as schedule_delay() was called; the atoms last for the take only.
    struct Message {
        double due = 0;
        const void* owner = nullptr;
        method fn = nullptr;
        t_symbol* s = nullptr;
        short argc = 0;
        const t_atom* argv = nullptr;
    };

    ScheduledMessages();

    // False when the records free are too few for the message: the caller
    // then schedules it another way.
    bool put(double due, const void* owner, method fn, t_symbol* s, short argc, const t_atom* argv) noexcept;

    // Passes each written message, oldest first, to take(const Message&).
    template <typename Take>
    void takeAll(Take&& take)
    {
        for (;;) {
            std::uint64_t const turn = taken.load(std::memory_order_relaxed);
            Record& r = records[turn % capacity];
            if (r.sequence.load(std::memory_order_acquire) != turn + 1)
                return;
            std::size_t const span = r.span > 0 ? r.span : 1;
            if (r.span > 0)
                take(Message {r.due, r.owner, r.fn, r.s, r.argc, &atoms[(turn % capacity) * atomsPerRecord]});
            for (std::size_t i = 0; i < span; ++i)
                records[(turn + i) % capacity].sequence.store(turn + i + capacity, std::memory_order_release);
            taken.store(turn + span, std::memory_order_release);
        }
    }

    // Drops every message not taken yet.
    void clear()
    {
        takeAll([](const Message&) {});
    }

    // Whether a put has claimed records not taken yet (it may still be
    // writing them); neither locks nor allocates.
    bool waiting() const noexcept
    {
        return claimed.load(std::memory_order_acquire) != taken.load(std::memory_order_acquire);
    }

private:
    // The first record of a message holds it and the number of records it
    // takes; the others, and the records skipped, hold a span of 0.
    struct Record {
        std::atomic<std::uint64_t> sequence {0};
        std::size_t span = 0;
        double due = 0;
        const void* owner = nullptr;
        method fn = nullptr;
        t_symbol* s = nullptr;
        short argc = 0;
    };

    // Whether the `span` records from the turn on may be claimed (`free`),
    // or one still holds a message of the round before (`full`), or another
    // put claimed the turn first (`stale`).
    enum class Claim { free, full, stale };
    Claim check(std::uint64_t turn, std::size_t span) const noexcept;
    void publish(std::uint64_t turn) noexcept;

    std::array<Record, capacity> records;
    // Left uninitialised: a message's atoms are written before they are read,
    // and 128 KB of zeros would be pages every process touches for nothing.
    std::array<t_atom, capacity * atomsPerRecord> atoms;
    std::atomic<std::uint64_t> claimed {0};
    // Written by the taking thread only.
    std::atomic<std::uint64_t> taken {0};
};

} // namespace maxhost
