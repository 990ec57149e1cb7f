/*
 * Appends bytes into a block of its own, tracking a write position and a size that marks the
 * furthest byte written. Write, WriteRepeatedByte and Claim each call prepareToWrite to grow the
 * block, then move the position and raise size. SetPosition can move back to overwrite earlier
 * bytes, and size still keeps the furthest point. The block is mutable so the const readers can
 * put a 0 after the data.
 */
#include "memory/MemoryOutputStream.h"

#include <algorithm>
#include <limits>
#include <cstring>

namespace kvx {

namespace {

constexpr unsigned long maximumGrowth = 1048576;

} // namespace

MemoryOutputStream::MemoryOutputStream(unsigned long initialCapacity) noexcept
{
    if (initialCapacity != 0)
        storage.SetSize(initialCapacity, false);
}

bool MemoryOutputStream::SetPosition(int64_t newPosition)
{
    // A position past the written data is refused, and a negative one means the end of the data.
    if (newPosition > static_cast<int64_t>(size))
        return false;
    position = newPosition < 0 ? size : static_cast<unsigned long>(newPosition);
    return true;
}

bool MemoryOutputStream::prepareToWrite(uint64_t count) noexcept
{
    // Counted in 64 bits: an unsigned long may hold only 32.
    if (count > std::numeric_limits<unsigned long>::max() - position)
        return false;
    unsigned long const needed = position + static_cast<unsigned long>(count);
    // Strictly less, so at least one byte stays free after the write for the 0 that GetData and
    // ConvertToUTF8 add.
    if (needed < storage.GetSize())
        return true;
    // For needed = 100: (100 + 50 + 32) & ~31 = 182 & ~31 = 160. Adding 32 before rounding down to
    // a multiple of 32 always leaves the target above needed.
    unsigned long const target = (needed + std::min(needed / 2, maximumGrowth) + 32) & ~31ul;
    return storage.GetSize() >= target || storage.SetSize(target, false);
}

bool MemoryOutputStream::Write(void const* source, uint64_t count)
{
    return writeWith(count, [source](char* at, uint64_t n) { std::memcpy(at, source, n); });
}

bool MemoryOutputStream::WriteRepeatedByte(uint8_t value, uint64_t count)
{
    return writeWith(count, [value](char* at, uint64_t n) { std::memset(at, value, n); });
}

template <typename Fill>
bool MemoryOutputStream::writeWith(uint64_t count, Fill fill)
{
    if (count == 0)
        return true;
    if (!prepareToWrite(count))
        return false;
    fill(storage.GetData() + position, count);
    position += count;
    size = std::max(size, position);
    return true;
}

char* MemoryOutputStream::Claim(uint64_t count) noexcept
{
    if (!prepareToWrite(count))
        return nullptr;
    char* const at = storage.GetData() + position;
    // The claimed bytes count as written at once, so the caller must fill every one of them before
    // the data is read.
    position += count;
    size = std::max(size, position);
    return at;
}

void MemoryOutputStream::terminate() const noexcept
{
    // The 0 goes after the valid bytes only when the block has room for it, and it is not counted
    // in size.
    if (storage.GetSize() > size)
        storage.GetData()[size] = 0;
}

char const* MemoryOutputStream::GetData() const noexcept
{
    terminate();
    // Null while no block has been allocated, which means nothing written and no initial capacity.
    return storage.GetData();
}

String MemoryOutputStream::ConvertToUTF8() const noexcept
{
    terminate();
    return String::FromUTF8(storage.GetData(), size);
}

} // namespace kvx
