#pragma once

#include <cstdint>
#include <cstring>
#include <type_traits>

namespace kvx {

// The sample encodings of uncompressed sound files, each able to decode one
// stored sample. Integer encodings decode left-justified to 32 bits (full
// scale at ±2^31), so every width converts to float with the same factor;
// floating-point encodings decode unchanged, never scaled or clipped.
namespace AudioData {

// The bytes a stored sample of that many bits takes: a width that is not a
// whole number of bytes is stored left-justified in the next whole byte size.
constexpr uint32_t bytesPerStoredSample(uint32_t bitsPerSample) noexcept
{
    return bitsPerSample / 8 + (bitsPerSample % 8 != 0 ? 1 : 0);
}

struct LittleEndian {};
struct BigEndian {};

// The 32-bit integer of four bytes, in the given order.
template <typename Endianness>
inline uint32_t bytes32(unsigned char const* p) noexcept
{
    if constexpr (std::is_same_v<Endianness, BigEndian>)
        return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
    else
        return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

// The two 32-bit encodings serve as sources and as destinations: the slot a
// decoded sample is written to. Slots are raw memory that callers later read
// as float, so every store copies bytes.
struct Int32 {
    static constexpr int bytesPerSample = 4;

    template <typename Value>
    static void store(void* slot, Value value) noexcept
    {
        auto const v = static_cast<int32_t>(value);
        std::memcpy(slot, &v, sizeof v);
    }

    template <typename Endianness>
    static int32_t decode(unsigned char const* p) noexcept
    {
        return static_cast<int32_t>(bytes32<Endianness>(p));
    }
};

struct Float32 {
    template <typename Value>
    static void store(void* slot, Value value) noexcept
    {
        auto const v = static_cast<float>(value);
        std::memcpy(slot, &v, sizeof v);
    }

    static float decodeBits(uint32_t bits) noexcept
    {
        float v;
        std::memcpy(&v, &bits, sizeof v);
        return v;
    }

    static constexpr int bytesPerSample = 4;

    template <typename Endianness>
    static float decode(unsigned char const* p) noexcept;
};

template <typename Endianness>
inline float Float32::decode(unsigned char const* p) noexcept
{
    return decodeBits(bytes32<Endianness>(p));
}

// The destination the readers deliver: integer encodings, decoded
// left-justified, map onto [-1, 1) with one exact factor (nothing clipped);
// floating-point ones pass unchanged.
struct NormalisedFloat32 {
    static constexpr float integerScale = 1.0f / 2147483648.0f;

    static constexpr float wideIntegerScale = 1.0f / 9223372036854775808.0f;

    static void store(void* slot, int32_t value) noexcept { Float32::store(slot, static_cast<float>(value) * integerScale); }
    // Wider integers, decoded left-justified to 64 bits, keep their bits
    // below the top 32 until they are rounded to float, once.
    static void store(void* slot, int64_t value) noexcept { Float32::store(slot, static_cast<float>(value) * wideIntegerScale); }
    static void store(void* slot, float value) noexcept { Float32::store(slot, value); }
    static void store(void* slot, double value) noexcept { Float32::store(slot, value); }
};

// Sources. Shifts are done on unsigned 32-bit values, so the sign of the
// stored sample lands in bit 31.
struct UInt8 {
    static constexpr int bytesPerSample = 1;
    template <typename Endianness>
    static int32_t decode(unsigned char const* p) noexcept
    {
        return static_cast<int32_t>(static_cast<uint32_t>(p[0] - 128) << 24);
    }
};

struct Int8 {
    static constexpr int bytesPerSample = 1;
    template <typename Endianness>
    static int32_t decode(unsigned char const* p) noexcept
    {
        return static_cast<int32_t>(static_cast<uint32_t>(p[0]) << 24);
    }
};

struct Int16 {
    static constexpr int bytesPerSample = 2;
    template <typename Endianness>
    static int32_t decode(unsigned char const* p) noexcept
    {
        uint32_t const v = std::is_same_v<Endianness, BigEndian> ? (uint32_t(p[0]) << 8) | p[1] : (uint32_t(p[1]) << 8) | p[0];
        return static_cast<int32_t>(v << 16);
    }
};

struct Int24 {
    static constexpr int bytesPerSample = 3;
    template <typename Endianness>
    static int32_t decode(unsigned char const* p) noexcept
    {
        uint32_t const v = std::is_same_v<Endianness, BigEndian> ? (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2]
                                                                 : (uint32_t(p[2]) << 16) | (uint32_t(p[1]) << 8) | p[0];
        return static_cast<int32_t>(v << 8);
    }

    // The same from one 32-bit load, for a sample followed by at least one more byte of the block.
    template <typename Endianness>
    static int32_t decodeBeforeMore(unsigned char const* p) noexcept
    {
        uint32_t const v = bytes32<Endianness>(p);
        return static_cast<int32_t>(std::is_same_v<Endianness, BigEndian> ? v & 0xFFFFFF00u : v << 8);
    }
};

// Integers of five to eight bytes (33 to 64 bits), decoded left-justified to
// 64 bits, so that the sign of the stored sample lands in bit 63.
template <int Bytes>
struct WideInt {
    static_assert(Bytes >= 5 && Bytes <= 8);
    static constexpr int bytesPerSample = Bytes;
    template <typename Endianness>
    static int64_t decode(unsigned char const* p) noexcept
    {
        uint64_t v = 0;
        for (int i = 0; i < Bytes; ++i)
            v = (v << 8) | p[std::is_same_v<Endianness, BigEndian> ? i : Bytes - 1 - i];
        return static_cast<int64_t>(v << (64 - 8 * Bytes));
    }
};

struct Float64 {
    static constexpr int bytesPerSample = 8;
    template <typename Endianness>
    static double decode(unsigned char const* p) noexcept
    {
        uint64_t const high = bytes32<Endianness>(std::is_same_v<Endianness, BigEndian> ? p : p + 4);
        uint64_t const low = bytes32<Endianness>(std::is_same_v<Endianness, BigEndian> ? p + 4 : p);
        uint64_t const bits = (high << 32) | low;
        double v;
        std::memcpy(&v, &bits, sizeof v);
        return v;
    }
};

} // namespace AudioData
} // namespace kvx
