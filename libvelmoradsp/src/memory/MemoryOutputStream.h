#pragma once

#include "memory/MemoryBlock.h"
#include "memory/OutputStream.h"

namespace kvx {

// Writes into a growing block of its own. The block grows geometrically, by half
// the size needed but never more than 1 MiB at a time, in steps of 32 bytes.
class MemoryOutputStream : public OutputStream {
public:
    explicit MemoryOutputStream(unsigned long initialCapacity = 0) noexcept;

    bool SetPosition(int64_t newPosition) override;
    int64_t GetPosition() const override { return static_cast<int64_t>(position); }
    bool Write(void const* source, uint64_t count) override;
    bool WriteRepeatedByte(uint8_t value, uint64_t count) override;
    void Flush() override {}

    // Room for count bytes at the position, which moves past them, for a
    // writer that fills them itself; null (and nothing moved) when the block
    // cannot grow.
    char* Claim(uint64_t count) noexcept;
    // Back to empty, keeping the block for the next writes.
    void Reset() noexcept { position = size = 0; }

    unsigned long GetDataSize() const noexcept { return size; }
    unsigned long GetCapacity() const noexcept { return storage.GetSize(); }
    // The valid bytes; a NUL is kept after them when there is room, so text can
    // be read as a C string.
    char const* GetData() const noexcept;
    String ConvertToUTF8() const noexcept;

private:
    // Room for count more bytes at the position, or false.
    bool prepareToWrite(uint64_t count) noexcept;
    // Makes room for count bytes, lets fill write them at the position, moves on.
    template <typename Fill>
    bool writeWith(uint64_t count, Fill fill);
    void terminate() const noexcept;

    mutable MemoryBlock storage;
    unsigned long position = 0;
    unsigned long size = 0;
};

} // namespace kvx
