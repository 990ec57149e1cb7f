#pragma once

#include "memory/InputStream.h"

namespace kvx {

// Reads a range of bytes that belongs to somebody else; the bytes must outlive it.
class MemoryInputStream : public InputStream {
public:
    MemoryInputStream(void const* data, unsigned long size) noexcept;

    int64_t GetTotalLength() const override { return static_cast<int64_t>(size); }
    bool IsExhausted() const override { return position >= size; }
    int64_t Read(void* destination, int64_t count) override;
    int64_t GetPosition() const override { return static_cast<int64_t>(position); }
    // Clamps to the data: negative goes to 0, beyond the end to the end.
    bool SetPosition(int64_t newPosition) override;

private:
    char const* data;
    unsigned long size;
    unsigned long position = 0;
};

} // namespace kvx
