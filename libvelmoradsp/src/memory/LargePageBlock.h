#pragma once

#include <cstddef>

namespace kvx {

// Memory that is written fresh in every process, asked of the system in
// large pages where it has them. Each fresh page costs a fault on its first
// touch, tens of microseconds on a loaded virtual machine: a block of a few
// megabytes in small pages costs hundreds of them, in large pages one per
// large page. Where the system gives no large pages, the block is plain
// memory. Its bytes are not zeroed for the caller; the block is never empty.
class LargePageBlock {
public:
    explicit LargePageBlock(size_t size);
    ~LargePageBlock();

    LargePageBlock(LargePageBlock const&) = delete;
    LargePageBlock& operator=(LargePageBlock const&) = delete;

    unsigned char* GetData() const noexcept { return data; }
    size_t GetSize() const noexcept { return size; }

private:
    unsigned char* data = nullptr;
    size_t size = 0;
    size_t reserved = 0;
};

} // namespace kvx
