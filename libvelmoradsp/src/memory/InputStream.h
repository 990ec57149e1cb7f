#pragma once

#include "common/String.h"

#include <cstdint>

namespace kvx {

class MemoryBlock;

// A source of bytes with typed readers built on one virtual transfer. A typed
// read that gets fewer bytes than it needs gives 0, the bytes it got consumed.
class InputStream {
public:
    virtual ~InputStream() = default;

    // Negative when the stream cannot tell its length.
    virtual int64_t GetTotalLength() const = 0;
    virtual bool IsExhausted() const = 0;
    // Copies up to count bytes; returns how many were delivered.
    virtual int64_t Read(void* destination, int64_t count) = 0;
    virtual int64_t GetPosition() const = 0;
    virtual bool SetPosition(int64_t position) = 0;

    int64_t GetNumBytesRemaining() const;
    // Reads n bytes (all that remain when n is negative or too large) into a block
    // of exactly that size; returns how many of them are valid.
    int64_t ReadIntoMemoryBlock(MemoryBlock& block, int64_t n);
    // Reads up to and including a 0 byte (or the end); returns the text before it.
    String ReadString();
    void SkipNextBytes(int64_t n);

    char ReadByte();
    int16_t ReadShort();
    int16_t ReadShortBigEndian();
    int32_t ReadInt();
    int32_t ReadIntBigEndian();
    uint32_t ReadUnsignedInt();
    uint32_t ReadUnsignedIntBigEndian();
    int64_t ReadInt64();
    int64_t ReadInt64BigEndian();
    float ReadFloatBigEndian();
    double ReadDoubleBigEndian();

private:
    // The next `bytes` bytes as an unsigned number, or 0 when fewer arrive.
    uint64_t readUnsigned(int bytes, bool bigEndian);
};

} // namespace kvx
