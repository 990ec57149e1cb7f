#include "memory/LargePageBlock.h"

#include "WindowsHeaders.h"

#include <new>

namespace kvx {

// Large pages on Windows need a privilege that a plug-in cannot count on:
// the block is plain committed memory.
LargePageBlock::LargePageBlock(size_t bytes) : size(bytes == 0 ? 1 : bytes), reserved(size)
{
    data = static_cast<unsigned char*>(VirtualAlloc(nullptr, reserved, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
    if (data == nullptr)
        throw std::bad_alloc();
}

LargePageBlock::~LargePageBlock()
{
    VirtualFree(data, 0, MEM_RELEASE);
}

} // namespace kvx
