#pragma once

#include "containers/Vector.h"

namespace kvx {

// An array kept in strictly increasing order, as long as it grows only by Insert.
template <typename T>
class SortedVector {
public:
    unsigned long Size() const noexcept { return items.Size(); }
    bool IsEmpty() const noexcept { return items.IsEmpty(); }
    T const& operator[](unsigned long index) const noexcept { return items[index]; }
    auto begin() const noexcept { return items.begin(); }
    auto end() const noexcept { return items.end(); }
    Vector<T> const& GetVector() const noexcept { return items; }

    // The index at which the value now stands, or -1 (unchanged) when an equal one was there.
    int64_t Insert(T const& value)
    {
        if (items.IsEmpty()) {
            items.PushBack(value);
            return 0;
        }
        // Bisection for the first element not below the value.
        unsigned long low = 0;
        unsigned long high = items.Size();
        while (low < high) {
            unsigned long const middle = low + (high - low) / 2;
            if (items[middle] < value)
                low = middle + 1;
            else
                high = middle;
        }
        if (low < items.Size() && !(value < items[low]))
            return -1;
        items.Insert(low, value);
        return static_cast<int64_t>(low);
    }

private:
    Vector<T> items;
};

} // namespace kvx
