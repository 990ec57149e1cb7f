#include "memory/LargePageBlock.h"

#include <cstdint>
#include <new>

#include <sys/mman.h>

namespace kvx {

namespace {

// The large page of x86-64 and of most 64-bit ARM systems.
constexpr size_t largePage = size_t(2) << 20;

size_t roundUp(size_t size) noexcept
{
    return (size + largePage - 1) / largePage * largePage;
}

} // namespace

// Whole large pages at a boundary of one: the system backs only such ranges
// with them. The advice is taken where transparent large pages are enabled
// or left to advice, and ignored elsewhere.
LargePageBlock::LargePageBlock(size_t bytes) : size(bytes == 0 ? 1 : bytes)
{
    reserved = roundUp(size) + largePage;
    void* const mapped = ::mmap(nullptr, reserved, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED)
        throw std::bad_alloc();
    auto* const base = static_cast<unsigned char*>(mapped);
    auto const address = reinterpret_cast<uintptr_t>(base);
    data = base + (roundUp(address) - address);
    ::madvise(data, roundUp(size), MADV_HUGEPAGE);
    // What lies before the boundary and after the last large page goes back.
    size_t const before = static_cast<size_t>(data - base);
    if (before > 0)
        ::munmap(base, before);
    size_t const after = reserved - before - roundUp(size);
    if (after > 0)
        ::munmap(data + roundUp(size), after);
    reserved = roundUp(size);
}

LargePageBlock::~LargePageBlock()
{
    ::munmap(data, reserved);
}

} // namespace kvx
