#pragma once

#include "containers/KvxVectorImplementation.h"

#include <algorithm>
#include <cstddef>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>

namespace kvx {

// A growable array that keeps its first few elements inside itself, for the
// many small lists (an address's tokens, a message's arguments) whose heap
// block would cost more than their contents. Past `inlineCount` elements it
// moves them to the heap, as Vector does: its failures are the library's own
// exceptions, and no array grows beyond 6 GB. Moving an array held inside
// moves its elements one by one; one on the heap hands its block over.
template <typename T, unsigned long inlineCount>
class InlineVector {
    static_assert(std::is_nothrow_move_constructible_v<T>, "growing moves the elements and cannot undo a failed move");

public:
    using value_type = T;
    using iterator = T*;
    using const_iterator = T const*;

    InlineVector() noexcept = default;

    InlineVector(InlineVector const& other)
    {
        Reserve(other.count);
        for (T const& item : other)
            PushBack(item);
    }

    InlineVector(InlineVector&& other) noexcept { takeFrom(other); }

    InlineVector& operator=(InlineVector const& other)
    {
        if (this != &other) {
            InlineVector copy(other);
            *this = std::move(copy);
        }
        return *this;
    }

    InlineVector& operator=(InlineVector&& other) noexcept
    {
        if (this != &other) {
            release();
            takeFrom(other);
        }
        return *this;
    }

    ~InlineVector() { release(); }

    unsigned long Size() const noexcept { return count; }
    unsigned long Capacity() const noexcept { return capacity; }
    bool IsEmpty() const noexcept { return count == 0; }
    T& operator[](unsigned long index) noexcept { return items[index]; }
    T const& operator[](unsigned long index) const noexcept { return items[index]; }
    T& GetLast() noexcept { return items[count - 1]; }
    T const& GetLast() const noexcept { return items[count - 1]; }
    T* Data() noexcept { return items; }
    T const* Data() const noexcept { return items; }
    iterator begin() noexcept { return items; }
    iterator end() noexcept { return items + count; }
    const_iterator begin() const noexcept { return items; }
    const_iterator end() const noexcept { return items + count; }

    void PushBack(T const& value)
    {
        if (count == capacity) {
            T copy(value);
            EmplaceBack(std::move(copy));
            return;
        }
        new (items + count) T(value);
        ++count;
    }

    void EmplaceBack(T&& value)
    {
        if (count == capacity)
            Reserve(std::max(2 * capacity, count + 1));
        new (items + count) T(std::move(value));
        ++count;
    }

    // Makes the new last element in place from the arguments.
    template <typename... Arguments>
    T& Emplace(Arguments&&... arguments)
    {
        if (count == capacity)
            Reserve(std::max(2 * capacity, count + 1));
        new (items + count) T(std::forward<Arguments>(arguments)...);
        return items[count++];
    }

    void Reserve(unsigned long n)
    {
        if (n <= capacity)
            return;
        vectorImplementation::ensureReasonableAllocation(n, sizeof(T), "Reserve");
        T* grown = nullptr;
        try {
            grown = std::allocator<T>().allocate(n);
        } catch (...) {
            vectorImplementation::rethrowAppendFailure("Reserve");
        }
        std::uninitialized_move(items, items + count, grown);
        unsigned long const kept = count;
        release();
        items = grown;
        count = kept;
        capacity = n;
    }

    // New elements are value-initialised.
    void Resize(unsigned long n)
    {
        Reserve(n);
        while (count > n)
            items[--count].~T();
        for (; count < n; ++count)
            new (items + count) T();
    }

    // Removes the element at index, moving the later ones down; false when out of range.
    bool Remove(unsigned long index) noexcept
    {
        if (index >= count)
            return false;
        std::move(items + index + 1, items + count, items + index);
        items[--count].~T();
        return true;
    }

    // Destroys the elements; the room stays for the next ones.
    void Clear() noexcept
    {
        std::destroy(items, items + count);
        count = 0;
    }

    void SwapWith(InlineVector& other) noexcept
    {
        InlineVector held(std::move(other));
        other = std::move(*this);
        *this = std::move(held);
    }

    bool operator==(InlineVector const& other) const
    {
        return std::equal(begin(), end(), other.begin(), other.end());
    }
    bool operator!=(InlineVector const& other) const { return !(*this == other); }

private:
    T* inlineItems() noexcept { return std::launder(reinterpret_cast<T*>(inlineBytes)); }
    bool onHeap() const noexcept { return capacity > inlineCount; }

    // Leaves the array empty, held inside.
    void release() noexcept
    {
        Clear();
        if (onHeap())
            std::allocator<T>().deallocate(items, capacity);
        items = inlineItems();
        capacity = inlineCount;
    }

    // This array is empty and held inside; other is left so.
    void takeFrom(InlineVector& other) noexcept
    {
        if (other.onHeap()) {
            items = std::exchange(other.items, other.inlineItems());
            count = std::exchange(other.count, 0);
            capacity = std::exchange(other.capacity, inlineCount);
            return;
        }
        std::uninitialized_move(other.items, other.items + other.count, items);
        count = other.count;
        other.Clear();
    }

    alignas(T) unsigned char inlineBytes[inlineCount * sizeof(T)];
    T* items = inlineItems();
    unsigned long count = 0;
    unsigned long capacity = inlineCount;
};

} // namespace kvx
