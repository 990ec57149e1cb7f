#pragma once

// First-in-first-out list of things in flight, with a free list that keeps
// the nodes (and, for pointer items, the items) of everything taken off the
// front, so that a queue in steady state allocates nothing. A lock flag
// guards the recycling protocol: while a caller holds the item taken from the
// free list, only that item may be pushed. Not thread-safe: each queue
// belongs to one thread at a time.

#include <cstdint>
#include <list>
#include <stdexcept>
#include <type_traits>

#include "grelm/aligned_allocator.h"

namespace qvx_2_99_94 {

// How a queue drops an item: pointer items are deleted, values need nothing.
template <class T>
struct PDestruct {
    static void drop(T&) {}
};
template <class T>
struct PDestruct<T*> {
    static void drop(T*& item)
    {
        delete item;
        item = nullptr;
    }
};

template <class T, class Destruct = PDestruct<T>>
class QVXQueue {
    static constexpr bool kPointer = std::is_pointer_v<T>;
    using Arg = std::conditional_t<kPointer, T, T const&>;
    // What take_free yields: the recycled item itself for pointers, the address of the stored value otherwise.
    using Taken = std::conditional_t<kPointer, T, T*>;

public:
    using List = std::list<T, grelm::allocator::aligned_allocator<T>>;
    using iterator = typename List::iterator;
    using const_iterator = typename List::const_iterator;

    QVXQueue() = default;
    QVXQueue(QVXQueue const&) = delete;
    QVXQueue& operator=(QVXQueue const&) = delete;
    ~QVXQueue() { reinit(); }

    void push_back(Arg item) { insertNode(items.end(), item, false); }
    iterator insert(iterator position, Arg item) { return insertNode(position, item, true); }

    // Moves the front node, item included, to the back of the free list.
    void pop_front()
    {
        freeList.splice(freeList.end(), items, items.begin());
        --count;
        ++freeCount;
    }

    // The item of the oldest free node, for the caller to re-initialise and
    // push again; nothing (null) when the free list is empty.
    Taken take_free()
    {
        if (freeList.empty())
            return nullptr;
        locked = true;
        if constexpr (kPointer)
            return freeList.front();
        else
            return &freeList.front();
    }

    // A spare node holding item, made ahead of time.
    void add_free(Arg item)
    {
        freeList.push_back(item);
        ++freeCount;
    }

    // Drops every item of both lists and frees every node.
    void reinit()
    {
        dropAll(freeList);
        dropAll(items);
        count = 0;
        freeCount = 0;
        locked = false;
    }

    iterator begin() { return items.begin(); }
    iterator end() { return items.end(); }
    const_iterator begin() const { return items.begin(); }
    const_iterator end() const { return items.end(); }
    T& front() { return items.front(); }
    T& back() { return items.back(); }
    T const& front() const { return items.front(); }
    T const& back() const { return items.back(); }
    bool empty() const { return count == 0; }

    List items;
    List freeList;
    bool locked = false;
    bool ownsItems = true;
    std::uint64_t count = 0;
    std::uint64_t freeCount = 0;

private:
    iterator insertNode(iterator position, Arg item, bool isInsert)
    {
        if (freeList.empty()) {
            iterator it = items.insert(position, item);
            ++count;
            return it;
        }
        if (locked && !isTaken(item))
            throw std::logic_error(lockedText(isInsert));
        iterator node = freeList.begin();
        items.splice(position, freeList, node);
        ++count;
        --freeCount;
        if (locked) {
            locked = false;
            return node;
        }
        if constexpr (kPointer) {
            if (ownsItems && *node && *node != item)
                Destruct::drop(*node);
            *node = item;
        } else {
            *node = item;
        }
        return node;
    }

    bool isTaken(Arg item) const
    {
        if constexpr (kPointer)
            return item == freeList.front();
        else
            return &item == &freeList.front();
    }

    static char const* lockedText(bool isInsert)
    {
        if constexpr (kPointer)
            return isInsert ? "QVXQueue<T*>::insert: QVXQueue is locked\n" : "QVXQueue<T*>::push_back: QVXQueue is locked\n";
        else
            return isInsert ? "QVXQueue<>::insert: QVXQueue is locked\n" : "QVXQueue<>::push_back: Queue is locked\n";
    }

    void dropAll(List& list)
    {
        if constexpr (kPointer)
            if (ownsItems)
                for (T& item : list)
                    if (item)
                        Destruct::drop(item);
        list.clear();
    }
};

} // namespace qvx_2_99_94
