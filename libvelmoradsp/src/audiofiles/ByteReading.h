#pragma once

#include "common/String.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace kvx {

class InputStream;

// The few byte-level steps every sound-file parser shares. Sizes read from a
// file are never trusted: a body is bounded by what the stream still holds,
// and a read loop stops at the first read that delivers nothing.
namespace byteReading {

// Reads until count bytes have come or a read delivers nothing; returns how many came.
int64_t readFully(InputStream& stream, void* destination, int64_t count);

// A chunk body size cut to what the stream holds from its position on (never negative).
int64_t boundedByStream(InputStream const& stream, int64_t size);

// The bytes of a fixed-width text field up to its first zero byte.
String textUpToFirstZero(char const* bytes, size_t width);

inline uint16_t littleEndian16(unsigned char const* p) noexcept
{
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

inline uint32_t littleEndian32(unsigned char const* p) noexcept
{
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16)
           | (static_cast<uint32_t>(p[3]) << 24);
}

inline uint16_t bigEndian16(unsigned char const* p) noexcept
{
    return static_cast<uint16_t>((p[0] << 8) | p[1]);
}

inline uint32_t bigEndian32(unsigned char const* p) noexcept
{
    return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) | (static_cast<uint32_t>(p[2]) << 8)
           | static_cast<uint32_t>(p[3]);
}

// Four-character chunk identifiers compared as their bytes.
inline bool sameId(unsigned char const* bytes, char const (&id)[5]) noexcept
{
    return std::memcmp(bytes, id, 4) == 0;
}

// Whether the four bytes of an identifier are all printable ASCII, as every
// writer's are and a damaged file's bytes seldom are.
inline bool isPrintableId(unsigned char const* bytes) noexcept
{
    for (int i = 0; i < 4; ++i)
        if (bytes[i] < 0x20 || bytes[i] > 0x7E)
            return false;
    return true;
}

} // namespace byteReading
} // namespace kvx
