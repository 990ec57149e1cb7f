#pragma once

#include "common/String.h"

#include <cstdint>

namespace kvx {

// An owned buffer of bytes from the C heap (OSC blobs, file contents, stream
// storage). Copying copies the bytes.
class MemoryBlock {
public:
    MemoryBlock() noexcept = default;
    MemoryBlock(MemoryBlock const& other) noexcept;
    MemoryBlock(MemoryBlock&& other) noexcept;
    MemoryBlock& operator=(MemoryBlock const& other) noexcept;
    MemoryBlock& operator=(MemoryBlock&& other) noexcept;
    ~MemoryBlock();

    // Re-allocates to n bytes, keeping the first min(old, n); 0 releases the bytes.
    // A refused allocation (the heap's, or above 6 GB) leaves the block as it was
    // and answers false.
    bool SetSize(unsigned long n, bool zeroNewBytes) noexcept;
    // Grows to n bytes when smaller; never shrinks.
    bool EnsureSize(unsigned long n, bool zeroNewBytes) noexcept;

    String ToString() const noexcept;

    char* GetData() noexcept { return data; }
    char const* GetData() const noexcept { return data; }
    unsigned long GetSize() const noexcept { return size; }
    bool IsEmpty() const noexcept { return size == 0; }

    bool operator==(MemoryBlock const& other) const noexcept;
    bool operator!=(MemoryBlock const& other) const noexcept { return !(*this == other); }

private:
    char* data = nullptr;
    unsigned long size = 0;
};

} // namespace kvx
