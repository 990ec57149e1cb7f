#include "ScheduledMessages.h"

#include <algorithm>

namespace maxhost {

ScheduledMessages::ScheduledMessages()
{
    for (std::size_t i = 0; i < capacity; ++i)
        records[i].sequence.store(i, std::memory_order_relaxed);
}

bool ScheduledMessages::put(double due, const void* owner, method fn, t_symbol* s, short argc, const t_atom* argv)
{
    if (argc > ScheduledMessage::maxAtoms)
        return false;
    std::uint64_t turn = claimed.load(std::memory_order_relaxed);
    Record* r;
    for (;;) {
        r = &records[turn % capacity];
        std::uint64_t const sequence = r->sequence.load(std::memory_order_acquire);
        if (sequence == turn) {
            if (claimed.compare_exchange_weak(turn, turn + 1, std::memory_order_relaxed))
                break;
        } else if (sequence < turn) {
            return false; // full: the record still holds the message of the previous round
        } else {
            turn = claimed.load(std::memory_order_relaxed);
        }
    }
    ScheduledMessage& m = r->message;
    m.due = due;
    m.owner = owner;
    m.fn = fn;
    m.s = s;
    m.argc = argc > 0 && argv != nullptr ? argc : 0;
    std::copy_n(argv, m.argc, m.argv);
    r->sequence.store(turn + 1, std::memory_order_release);
    return true;
}

} // namespace maxhost
