/*
 * Owns one C-heap byte buffer and its size. Copying allocates and copies, while moving takes the
 * pointer or swaps it. Every size change goes through SetSize, which uses calloc, malloc or
 * realloc and frees at zero. Failures come back as false or an empty block, never as an exception.
 */
#include "memory/MemoryBlock.h"

#include <cstdlib>
#include <cstring>
#include <utility>

namespace kvx {

namespace {

// The library's limit for any one allocation (decimal gigabytes).
constexpr unsigned long maximumBytes = 6000000000ul;

} // namespace

MemoryBlock::MemoryBlock(MemoryBlock const& other) noexcept
{
    // When the allocation is refused, the copy stays empty instead of throwing.
    if (other.size != 0 && SetSize(other.size, false))
        std::memcpy(data, other.data, size);
}

MemoryBlock::MemoryBlock(MemoryBlock&& other) noexcept
    : data(std::exchange(other.data, nullptr)), size(std::exchange(other.size, 0))
{
}

MemoryBlock& MemoryBlock::operator=(MemoryBlock const& other) noexcept
{
    if (this != &other) {
        // Copy, then swap: the old bytes leave with the copy and are freed when it goes out of
        // scope. If the copy's allocation failed, this block ends up empty.
        MemoryBlock copy(other);
        std::swap(data, copy.data);
        std::swap(size, copy.size);
    }
    return *this;
}

MemoryBlock& MemoryBlock::operator=(MemoryBlock&& other) noexcept
{
    // Swapping hands this block's old bytes to other, which frees them when it is destroyed.
    std::swap(data, other.data);
    std::swap(size, other.size);
    return *this;
}

MemoryBlock::~MemoryBlock()
{
    std::free(data);
}

bool MemoryBlock::SetSize(unsigned long n, bool zeroNewBytes) noexcept
{
    if (n == size)
        return true;
    if (n == 0) {
        std::free(data);
        data = nullptr;
        size = 0;
        return true;
    }
    if (n > maximumBytes)
        return false;
    // A fresh block uses calloc when zeroing is asked, so nothing more needs clearing. An existing
    // block goes through realloc, which keeps the first min(old, n) bytes and leaves the old
    // pointer valid when it fails.
    char* const resized = data == nullptr ? static_cast<char*>(zeroNewBytes ? std::calloc(n, 1) : std::malloc(n))
                                          : static_cast<char*>(std::realloc(data, n));
    if (resized == nullptr)
        return false;
    // realloc leaves grown bytes unset, so only the added tail is cleared: growing from 10 to 16
    // bytes clears bytes 10 to 15.
    if (data != nullptr && zeroNewBytes && n > size)
        std::memset(resized + size, 0, n - size);
    data = resized;
    size = n;
    return true;
}

bool MemoryBlock::EnsureSize(unsigned long n, bool zeroNewBytes) noexcept
{
    return n <= size || SetSize(n, zeroNewBytes);
}

String MemoryBlock::ToString() const noexcept
{
    return String::FromUTF8(data, size);
}

bool MemoryBlock::operator==(MemoryBlock const& other) const noexcept
{
    // Two empty blocks are equal without their null pointers being read.
    return size == other.size && (size == 0 || std::memcmp(data, other.data, size) == 0);
}

} // namespace kvx
