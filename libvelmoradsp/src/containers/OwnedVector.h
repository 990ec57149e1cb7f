#pragma once

#include "containers/Vector.h"

namespace kvx {

// An array of pointers that owns every non-null object it points to. Null slots
// are allowed and skipped by every deleting operation.
template <typename T>
class OwnedVector {
public:
    OwnedVector() = default;
    OwnedVector(OwnedVector const&) = delete;
    OwnedVector& operator=(OwnedVector const&) = delete;

    // Moving hands the owned objects over; the source is left empty.
    OwnedVector(OwnedVector&& other) noexcept { items.SwapWith(other.items); }
    OwnedVector& operator=(OwnedVector&& other) noexcept
    {
        if (this != &other) {
            Clear();
            items.SwapWith(other.items);
        }
        return *this;
    }
    void SwapWith(OwnedVector& other) noexcept { items.SwapWith(other.items); }

    ~OwnedVector() { Clear(); }

    unsigned long Size() const noexcept { return items.Size(); }
    bool IsEmpty() const noexcept { return items.IsEmpty(); }
    T* operator[](unsigned long index) const noexcept { return items[index]; }
    T* GetLast() const noexcept { return items.GetLast(); }
    auto begin() const noexcept { return items.begin(); }
    auto end() const noexcept { return items.end(); }
    Vector<T*> const& GetVector() const noexcept { return items; }

    // Takes ownership of the object; when the append fails the object is deleted.
    void PushBack(T* object)
    {
        try {
            items.PushBack(object);
        } catch (...) {
            delete object;
            throw;
        }
    }

    // Deletes element i and removes its slot; nothing when i is out of range.
    void DeleteAndRemove(unsigned long i) noexcept
    {
        if (i >= items.Size())
            return;
        delete items[i];
        items.Remove(i);
    }

    // Deletes every element in index order, nulling each slot before the next.
    void Clear() noexcept
    {
        for (unsigned long i = 0; i < items.Size(); ++i) {
            delete items[i];
            items[i] = nullptr;
        }
        items.Clear();
    }

private:
    Vector<T*> items;
};

} // namespace kvx
