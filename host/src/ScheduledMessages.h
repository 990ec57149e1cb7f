#pragma once

#include "ext_mess.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

namespace maxhost {

// A call of schedule_delay() as it was made: the handler, its object and
// up to eight atoms, copied into the record itself.
struct ScheduledMessage {
    static constexpr short maxAtoms = 8;

    double due = 0;
    const void* owner = nullptr;
    method fn = nullptr;
    t_symbol* s = nullptr;
    short argc = 0;
    t_atom argv[maxAtoms] = {};
};

// schedule_delay() is called from perform routines, where nothing may
// allocate or wait: the message goes into one of a fixed set of records
// without a lock, and the scheduler takes the records over under its own
// lock. Any thread may put; one thread at a time takes (the caller holds the
// scheduler's lock). Each record's sequence number says whether it is free
// for the put of that turn or written for the take of that turn.
class ScheduledMessages {
public:
    static constexpr std::size_t capacity = 1024;

    ScheduledMessages();

    // False when every record is taken (or the message has too many atoms):
    // the caller then schedules the message the ordinary way.
    bool put(double due, const void* owner, method fn, t_symbol* s, short argc, const t_atom* argv);

    // Passes each written message, oldest first, to take(const ScheduledMessage&).
    template <typename Take>
    void takeAll(Take&& take)
    {
        for (;;) {
            Record& r = records[taken % capacity];
            if (r.sequence.load(std::memory_order_acquire) != taken + 1)
                return;
            take(static_cast<const ScheduledMessage&>(r.message));
            r.sequence.store(taken + capacity, std::memory_order_release);
            ++taken;
        }
    }

    // Drops every message not taken yet.
    void clear()
    {
        takeAll([](const ScheduledMessage&) {});
    }

    // Whether a put has claimed a record not taken yet (it may still be writing it).
    bool waiting() const { return claimed.load(std::memory_order_acquire) != taken; }

private:
    struct Record {
        std::atomic<std::uint64_t> sequence {0};
        ScheduledMessage message;
    };

    std::array<Record, capacity> records;
    std::atomic<std::uint64_t> claimed {0};
    std::uint64_t taken = 0;
};

} // namespace maxhost
