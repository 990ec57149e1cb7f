#pragma once

#include "containers/KvxVectorImplementation.h"

#include <cstdlib>

namespace kvx {

// One uninitialised block of T from the C heap, released with it.
template <typename T>
class HeapBlock {
public:
    HeapBlock() = default;
    explicit HeapBlock(unsigned long count) { Allocate(count); }
    HeapBlock(HeapBlock const&) = delete;
    HeapBlock& operator=(HeapBlock const&) = delete;
    ~HeapBlock() { std::free(data); }

    // Releases the present block, then takes a new one (contents undefined).
    void Allocate(unsigned long count)
    {
        std::free(data);
        data = nullptr;
        if (count == 0)
            return;
        vectorImplementation::ensureReasonableAllocation(count, sizeof(T), "HeapBlock::Allocate");
        data = static_cast<T*>(std::malloc(count * sizeof(T)));
        if (data == nullptr)
            vectorImplementation::throwOutOfMemory("HeapBlock::Allocate");
    }

    T* Get() const noexcept { return data; }
    T& operator[](unsigned long index) const noexcept { return data[index]; }
    bool IsNull() const noexcept { return data == nullptr; }

private:
    T* data = nullptr;
};

} // namespace kvx
