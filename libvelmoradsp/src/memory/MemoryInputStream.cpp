/*
 * Serves reads from a borrowed range through a cursor. Read moves it forward and SetPosition
 * clamps it, so it stays within [0, size].
 */
#include "memory/MemoryInputStream.h"

#include <algorithm>
#include <cstring>

namespace kvx {

MemoryInputStream::MemoryInputStream(void const* bytes, unsigned long numBytes) noexcept
    : data(static_cast<char const*>(bytes)), size(numBytes)
{
}

int64_t MemoryInputStream::Read(void* destination, int64_t count)
{
    if (count <= 0 || position >= size)
        return 0;
    // Compared in 64 bits: an unsigned long may hold only 32.
    auto const n = static_cast<unsigned long>(std::min<uint64_t>(static_cast<uint64_t>(count), size - position));
    std::memcpy(destination, data + position, n);
    position += n;
    return static_cast<int64_t>(n);
}

bool MemoryInputStream::SetPosition(int64_t newPosition)
{
    // Always succeeds: -5 gives 0, and size + 3 gives size.
    position = newPosition < 0 ? 0 : static_cast<unsigned long>(std::min<uint64_t>(static_cast<uint64_t>(newPosition), size));
    return true;
}

} // namespace kvx
