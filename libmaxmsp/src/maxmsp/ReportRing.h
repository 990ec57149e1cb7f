#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace maxmsp {

// A bounded ring of numbered reports that any thread fills without a lock or
// an allocation, and that the main thread alone empties. Each cell's turn
// says whether a producer or the main thread may use it next.
template <typename Payload, std::size_t capacity>
class ReportRing {
public:
    ReportRing() : cells(new Cell[capacity])
    {
        for (std::size_t i = 0; i < capacity; ++i)
            cells[i].turn.store(i, std::memory_order_relaxed);
    }

    // Any thread; false when the ring is full (the payload stays the caller's).
    bool Push(std::uint64_t order, Payload& payload) noexcept
    {
        std::size_t position = end.load(std::memory_order_relaxed);
        for (;;) {
            Cell& cell = cells[position % capacity];
            std::size_t const turn = cell.turn.load(std::memory_order_acquire);
            auto const lead = static_cast<std::ptrdiff_t>(turn - position);
            if (lead == 0) {
                if (end.compare_exchange_weak(position, position + 1, std::memory_order_relaxed))
                    break;
            } else if (lead < 0) {
                return false;
            } else {
                position = end.load(std::memory_order_relaxed);
            }
        }
        Cell& cell = cells[position % capacity];
        cell.order = order;
        cell.payload = std::move(payload);
        cell.turn.store(position + 1, std::memory_order_release);
        return true;
    }

    // Any thread: how many reports wait, as of a moment during the call.
    std::size_t Size() const noexcept
    {
        std::size_t const first = start.load(std::memory_order_relaxed);
        return end.load(std::memory_order_relaxed) - first;
    }

    // Main thread: whether the next report is in, and its number.
    bool Ready(std::uint64_t& order) const noexcept
    {
        std::size_t const first = start.load(std::memory_order_relaxed);
        Cell const& cell = cells[first % capacity];
        if (cell.turn.load(std::memory_order_acquire) != first + 1)
            return false;
        order = cell.order;
        return true;
    }

    // Main thread, once Ready said so: takes the next report out.
    void Pop(Payload& into) noexcept
    {
        std::size_t const first = start.load(std::memory_order_relaxed);
        Cell& cell = cells[first % capacity];
        into = std::move(cell.payload);
        cell.turn.store(first + capacity, std::memory_order_release);
        start.store(first + 1, std::memory_order_relaxed);
    }

private:
    struct Cell {
        std::atomic<std::size_t> turn;
        std::uint64_t order;
        Payload payload;
    };

    std::unique_ptr<Cell[]> cells;
    std::atomic<std::size_t> end{0};
    // Written by the main thread alone.
    std::atomic<std::size_t> start{0};
};

} // namespace maxmsp
