#pragma once

#include "containers/KvxVectorImplementation.h"

#include <algorithm>
#include <cstdint>
#include <type_traits>
#include <utility>
#include <vector>

namespace kvx {

// A growable array whose failures are the library's own exceptions: whatever the
// allocator or an element type throws while it grows comes out as kvx::Exception
// (or kvx::exceptions::Unknown), and no array grows beyond 6 GB. A vector of
// pointers does not own what they point to (see OwnedVector, ResizeAndDelete).
template <typename T>
class Vector {
public:
    using value_type = T;
    using iterator = typename std::vector<T>::iterator;
    using const_iterator = typename std::vector<T>::const_iterator;

    Vector() = default;

    // The copy holds exactly as many elements as the source, with no spare room.
    Vector(Vector const& other)
    {
        try {
            items.reserve(other.items.size());
            items.assign(other.items.begin(), other.items.end());
        } catch (...) {
            vectorImplementation::rethrowAppendFailure("Vector");
        }
    }

    Vector(Vector&& other) noexcept = default;

    Vector& operator=(Vector const& other)
    {
        if (this != &other) {
            Vector copy(other);
            items.swap(copy.items);
        }
        return *this;
    }

    Vector& operator=(Vector&& other) noexcept = default;

    virtual ~Vector() = default;

    unsigned long Size() const noexcept { return items.size(); }
    // Elements the allocated storage holds before it must grow.
    unsigned long Capacity() const noexcept { return items.capacity(); }
    bool IsEmpty() const noexcept { return items.empty(); }
    T& operator[](unsigned long index) noexcept { return items[index]; }
    T const& operator[](unsigned long index) const noexcept { return items[index]; }
    T& GetLast() noexcept { return items.back(); }
    T const& GetLast() const noexcept { return items.back(); }
    T* Data() noexcept { return items.data(); }
    T const* Data() const noexcept { return items.data(); }
    iterator begin() noexcept { return items.begin(); }
    iterator end() noexcept { return items.end(); }
    const_iterator begin() const noexcept { return items.begin(); }
    const_iterator end() const noexcept { return items.end(); }

    void PushBack(T const& value)
    {
        try {
            items.push_back(value);
        } catch (...) {
            vectorImplementation::rethrowAppendFailure("PushBack");
        }
    }

    void EmplaceBack(T&& value)
    {
        try {
            items.emplace_back(std::move(value));
        } catch (...) {
            vectorImplementation::rethrowAppendFailure("EmplaceBack");
        }
    }

    // Inserts before the element at index; index equal to the count appends.
    void Insert(unsigned long index, T const& value)
    {
        try {
            // Append, then rotate into place: the same moves as an insert, and
            // the append alone can fail, leaving the elements as they were.
            items.push_back(value);
            std::rotate(items.begin() + static_cast<std::ptrdiff_t>(index), items.end() - 1, items.end());
        } catch (...) {
            vectorImplementation::rethrowInsertFailure("Insert");
        }
    }

    // New elements are value-initialised: zero for numbers, null for pointers.
    void Resize(unsigned long n)
    {
        ensureReasonableAllocation(n);
        try {
            items.resize(n);
        } catch (...) {
            vectorImplementation::rethrowAppendFailure("Resize");
        }
    }

    void Reserve(unsigned long n)
    {
        ensureReasonableAllocation(n);
        try {
            items.reserve(n);
        } catch (...) {
            vectorImplementation::rethrowAppendFailure("Reserve");
        }
    }

    void ensureReasonableAllocation(unsigned long n) const
    {
        vectorImplementation::ensureReasonableAllocation(n, sizeof(T), "ensureReasonableAllocation");
    }

    // For vectors of pointers: deletes what the dropped slots point to.
    void ResizeAndDelete(unsigned long n)
        requires std::is_pointer_v<T>
    {
        for (unsigned long i = n; i < items.size(); ++i) {
            delete items[i];
            items[i] = nullptr;
        }
        Resize(n);
    }

    // Removes the element at index, moving the later ones down; false when out of range.
    bool Remove(unsigned long index) noexcept
    {
        if (index >= items.size())
            return false;
        items.erase(items.begin() + static_cast<std::ptrdiff_t>(index));
        return true;
    }

    void Clear() noexcept { items.clear(); }

    // Index of the first element equal to value, or -1.
    int64_t IndexOf(T const& value) const noexcept
    {
        for (unsigned long i = 0; i < items.size(); ++i)
            if (items[i] == value)
                return static_cast<int64_t>(i);
        return -1;
    }

    bool Contains(T const& value) const noexcept { return IndexOf(value) >= 0; }

    void SwapWith(Vector& other) noexcept { items.swap(other.items); }

    bool operator==(Vector const& other) const { return items == other.items; }
    bool operator!=(Vector const& other) const { return items != other.items; }

private:
    std::vector<T> items;
};

} // namespace kvx
