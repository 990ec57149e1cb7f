/*
 * Builds length, block, string, skip and fixed-width reads on the subclass's Read, GetTotalLength
 * and GetPosition. Every integer and float reader goes through readUnsigned, which puts the bytes
 * together in the order asked for and then casts the bits to the signed or floating type. The
 * names without BigEndian read little-endian.
 */
#include "memory/InputStream.h"

#include "memory/MemoryBlock.h"

#include <bit>
#include <limits>
#include <string>

namespace kvx {

int64_t InputStream::GetNumBytesRemaining() const
{
    int64_t const total = GetTotalLength();
    // A negative total (length unknown) is passed on as it is rather than having the position
    // taken from it.
    return total < 0 ? total : total - GetPosition();
}

int64_t InputStream::ReadIntoMemoryBlock(MemoryBlock& block, int64_t n)
{
    int64_t const remaining = GetTotalLength() - GetPosition();
    int64_t count = n;
    // With 100 bytes left, n = -1 or n = 500 reads 100. When the length is unknown or nothing
    // remains, a positive n is kept as asked, and n <= 0 reads nothing.
    if (remaining > 0 && (n < 0 || n > remaining))
        count = remaining;
    else if (n <= 0)
        return 0;
    // A block's size is an unsigned long, 32 bits on some platforms.
    if (static_cast<uint64_t>(count) > std::numeric_limits<unsigned long>::max() ||
        !block.SetSize(static_cast<unsigned long>(count), false))
        return 0;
    // The whole count in one call: cutting it to 32 bits would read nothing, or
    // the wrong amount, for blocks of 2 GiB and more.
    return Read(block.GetData(), count);
}

String InputStream::ReadString()
{
    std::string bytes;
    for (;;) {
        char c = 0;
        // A failed read and a 0 byte both end the text. The 0 is consumed but not kept, so the end
        // of the stream and an empty string both give an empty result.
        if (Read(&c, 1) != 1 || c == 0)
            return String(std::move(bytes));
        bytes.push_back(c);
    }
}

void InputStream::SkipNextBytes(int64_t n)
{
    char discarded[4096];
    while (n > 0) {
        // Reads through a 4096-byte stack buffer, so n = 10000 takes 4096, 4096, then 1808.
        int64_t const chunk = n < static_cast<int64_t>(sizeof discarded) ? n : static_cast<int64_t>(sizeof discarded);
        int64_t const got = Read(discarded, chunk);
        // A read that delivers nothing ends the skip early, so a stream shorter than n cannot loop
        // forever.
        if (got <= 0)
            return;
        n -= got;
    }
}

uint64_t InputStream::readUnsigned(int bytes, bool bigEndian)
{
    unsigned char buffer[8];
    // Callers pass 1, 2, 4 or 8, which fit the buffer. On a short read the bytes that did arrive
    // stay consumed.
    if (Read(buffer, bytes) != bytes)
        return 0;
    uint64_t value = 0;
    for (int i = 0; i < bytes; ++i) {
        // Each byte is shifted in at the bottom: big-endian takes them first to last,
        // little-endian last to first. So little-endian 0x34 0x12 gives 0x1234.
        unsigned char const b = bigEndian ? buffer[i] : buffer[bytes - 1 - i];
        value = (value << 8) | b;
    }
    return value;
}

char InputStream::ReadByte()
{
    return static_cast<char>(readUnsigned(1, true));
}

int16_t InputStream::ReadShort()
{
    // The cast keeps the low 16 bits, so the bytes FF FF read as -1.
    return static_cast<int16_t>(readUnsigned(2, false));
}

int16_t InputStream::ReadShortBigEndian()
{
    return static_cast<int16_t>(readUnsigned(2, true));
}

int32_t InputStream::ReadInt()
{
    return static_cast<int32_t>(readUnsigned(4, false));
}

int32_t InputStream::ReadIntBigEndian()
{
    return static_cast<int32_t>(readUnsigned(4, true));
}

uint32_t InputStream::ReadUnsignedInt()
{
    return static_cast<uint32_t>(readUnsigned(4, false));
}

uint32_t InputStream::ReadUnsignedIntBigEndian()
{
    return static_cast<uint32_t>(readUnsigned(4, true));
}

int64_t InputStream::ReadInt64()
{
    return static_cast<int64_t>(readUnsigned(8, false));
}

int64_t InputStream::ReadInt64BigEndian()
{
    return static_cast<int64_t>(readUnsigned(8, true));
}

float InputStream::ReadFloatBigEndian()
{
    // The four bytes are the float's bit pattern, reinterpreted and not converted as a number.
    return std::bit_cast<float>(static_cast<uint32_t>(readUnsigned(4, true)));
}

double InputStream::ReadDoubleBigEndian()
{
    return std::bit_cast<double>(readUnsigned(8, true));
}

} // namespace kvx
