#pragma once

// Spare nodes for a QVXQueue, made by a thread other than the queue's own
// and handed over without a lock: the maker gives a list of nodes (with
// their items), the queue's thread splices them into its free list when it
// runs short, which allocates nothing, and leaves the emptied parcel for the
// maker to free. The queue's thread may be a real-time one; the makers are
// serialised by their caller.

#include <atomic>
#include <type_traits>
#include <cstdint>

#include "grelm/QVXQueue.h"

namespace qvx_2_99_94 {

template <class T, class Destruct = PDestruct<T>>
class QueueRoom {
public:
    using Queue = QVXQueue<T, Destruct>;
    using List = typename Queue::List;

    QueueRoom() = default;
    QueueRoom(QueueRoom const&) = delete;
    QueueRoom& operator=(QueueRoom const&) = delete;
    ~QueueRoom()
    {
        freeAll(given.exchange(nullptr));
        freeAll(spent.exchange(nullptr));
    }

    // The maker's side: makes the items (make()) that bring the nodes made
    // so far up to target, and hands them over for the queue to take from now on.
    template <class Make>
    void fillTo(std::uint64_t target, Make make)
    {
        reclaim();
        if (made >= target)
            return;
        auto* parcel = new Parcel;
        try {
            for (std::uint64_t n = made; n < target; ++n)
                parcel->nodes.push_back(make());
        } catch (...) {
            freeAll(parcel);
            throw;
        }
        parcel->count = target - made;
        made = target;
        push(given, parcel);
    }

    // The queue's side: moves every node handed over into the free list.
    // Lock-free and without allocation; true when there were any.
    bool adoptInto(Queue& queue) noexcept
    {
        if (given.load(std::memory_order_relaxed) == nullptr)
            return false;
        Parcel* parcel = given.exchange(nullptr, std::memory_order_acquire);
        bool const any = parcel != nullptr;
        while (parcel) {
            Parcel* next = parcel->next;
            queue.freeList.splice(queue.freeList.end(), parcel->nodes);
            queue.freeCount += parcel->count;
            parcel->count = 0;
            push(spent, parcel);
            parcel = next;
        }
        return any;
    }

    // The maker's side: frees the parcels the queue has emptied.
    void reclaim() { freeAll(spent.exchange(nullptr, std::memory_order_acquire)); }

private:
    struct Parcel {
        List nodes;
        std::uint64_t count = 0;
        Parcel* next = nullptr;
    };

    static void push(std::atomic<Parcel*>& stack, Parcel* parcel) noexcept
    {
        Parcel* top = stack.load(std::memory_order_relaxed);
        do
            parcel->next = top;
        while (!stack.compare_exchange_weak(top, parcel, std::memory_order_release, std::memory_order_relaxed));
    }

    static void freeAll(Parcel* parcel)
    {
        while (parcel) {
            Parcel* next = parcel->next;
            if constexpr (std::is_pointer_v<T>)
                for (T& item : parcel->nodes)
                    Destruct::drop(item);
            delete parcel;
            parcel = next;
        }
    }

    std::atomic<Parcel*> given {nullptr};
    std::atomic<Parcel*> spent {nullptr};
    // The nodes handed over so far: the makers alone read and write it.
    std::uint64_t made = 0;
};

} // namespace qvx_2_99_94
