/*
 * Typed writers built on the one virtual Write. Integers and floats go out as big-endian bytes
 * assembled in a local buffer. WriteString adds a terminating NUL; the insertion operators write
 * the bare bytes and drop Write's result so that they can be chained.
 */
#include "memory/OutputStream.h"

#include <bit>
#include <cstring>

namespace kvx {

namespace {

// Fills the buffer from its last byte backwards, lowest byte first: 0x01020304 with 4 bytes gives
// 01 02 03 04.
bool writeBigEndian(OutputStream& stream, uint64_t value, int bytes)
{
    unsigned char buffer[8];
    for (int i = bytes - 1; i >= 0; --i) {
        buffer[i] = static_cast<unsigned char>(value & 0xFF);
        value >>= 8;
    }
    return stream.Write(buffer, static_cast<uint64_t>(bytes));
}

} // namespace

bool OutputStream::WriteByte(char c)
{
    return Write(&c, 1);
}

bool OutputStream::WriteIntBigEndian(int32_t value)
{
    return writeBigEndian(*this, static_cast<uint32_t>(value), 4);
}

bool OutputStream::WriteInt64BigEndian(int64_t value)
{
    return writeBigEndian(*this, static_cast<uint64_t>(value), 8);
}

bool OutputStream::WriteFloatBigEndian(float value)
{
    // bit_cast keeps the float's bit pattern, so the IEEE bytes go out unchanged.
    return writeBigEndian(*this, std::bit_cast<uint32_t>(value), 4);
}

bool OutputStream::WriteString(String const& text)
{
    return Write(text.GetCString(), std::strlen(text.GetCString()) + 1);
}

OutputStream& operator<<(OutputStream& stream, char c)
{
    stream.WriteByte(c);
    return stream;
}

OutputStream& operator<<(OutputStream& stream, char const* text)
{
    stream.Write(text, std::strlen(text));
    return stream;
}

OutputStream& operator<<(OutputStream& stream, String const& text)
{
    stream.Write(text.GetCString(), text.Length());
    return stream;
}

} // namespace kvx
