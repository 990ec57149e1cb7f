// Memory blocks that know their size: a small header in front of each.

#include "ext_sysmem.h"

#include <cstdlib>
#include <cstring>

namespace {

constexpr size_t headerSize = 16; // keeps the block 16-byte aligned
// Sizes read from files end up here; refuse what no sane file asks for.
constexpr long long maxBlock = 6LL * 1024 * 1024 * 1024;

char* headerOf(void* ptr)
{
    return static_cast<char*>(ptr) - headerSize;
}

t_ptr make(long size, bool clear)
{
    if (size < 0 || size > maxBlock)
        return nullptr;
    void* raw = clear ? std::calloc(1, headerSize + static_cast<size_t>(size)) : std::malloc(headerSize + static_cast<size_t>(size));
    if (raw == nullptr)
        return nullptr;
    std::memcpy(raw, &size, sizeof size);
    return static_cast<char*>(raw) + headerSize;
}

} // namespace

extern "C" {

t_ptr sysmem_newptr(long size)
{
    return make(size, false);
}

t_ptr sysmem_newptrclear(long size)
{
    return make(size, true);
}

t_ptr sysmem_resizeptr(void* ptr, long newsize)
{
    if (ptr == nullptr)
        return make(newsize, false);
    if (newsize < 0 || newsize > maxBlock)
        return nullptr;
    void* raw = std::realloc(headerOf(ptr), headerSize + static_cast<size_t>(newsize));
    if (raw == nullptr)
        return nullptr;
    std::memcpy(raw, &newsize, sizeof newsize);
    return static_cast<char*>(raw) + headerSize;
}

long sysmem_ptrsize(void* ptr)
{
    if (ptr == nullptr)
        return 0;
    long size;
    std::memcpy(&size, headerOf(ptr), sizeof size);
    return size;
}

void sysmem_freeptr(void* ptr)
{
    if (ptr != nullptr)
        std::free(headerOf(ptr));
}

void sysmem_copyptr(const void* src, void* dst, long bytes)
{
    if (src != nullptr && dst != nullptr && bytes > 0)
        std::memmove(dst, src, static_cast<size_t>(bytes));
}

} // extern "C"
