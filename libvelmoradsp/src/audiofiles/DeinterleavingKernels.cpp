/*
 * Converts interleaved samples of eight channels into normalised floats with AVX2, one tile of
 * eight frames at a time. For each frame, loadFrame gathers the eight samples into left-justified
 * 32-bit lanes. toFloats scales them, and transpose turns the eight frame rows into eight channel
 * rows, which convert stores into each channel's slots. The target-specific code is only entered
 * after available() confirms the processor at run time. Frames past the last whole group of eight
 * are left for the caller to convert.
 */
#include "audiofiles/DeinterleavingKernels.h"

#include <immintrin.h>

namespace kvx {

namespace {

using Encoding = DeinterleavingKernels::Encoding;

// clang ignores the GCC pragma and refuses to inline the intrinsics into
// functions that do not carry the target themselves.
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2")
#endif

// The eight samples of one frame as eight left-justified 32-bit integers, or
// as the bits of eight floats.
template <Encoding encoding>
inline __attribute__((always_inline)) __m256i loadFrame(unsigned char const* p) noexcept
{
    if constexpr (encoding == Encoding::int16Little || encoding == Encoding::int16Big) {
        // Sixteen bytes: exactly the eight 16-bit samples.
        __m128i bytes = _mm_loadu_si128(reinterpret_cast<__m128i const*>(p));
        // Swaps the two bytes of every sample, so the big-endian values read as little-endian.
        if constexpr (encoding == Encoding::int16Big)
            bytes = _mm_shuffle_epi8(bytes, _mm_setr_epi8(1, 0, 3, 2, 5, 4, 7, 6, 9, 8, 11, 10, 13, 12, 15, 14));
        // Zero-extends each sample to 32 bits, then shifts it to the top, so 0x8000 becomes
        // 0x80000000 and keeps its sign.
        return _mm256_slli_epi32(_mm256_cvtepu16_epi32(bytes), 16);
    } else if constexpr (encoding == Encoding::int24Little || encoding == Encoding::int24Big) {
        // Samples 0-3 in the low lane from byte 0, samples 4-7 in the high
        // lane from byte 8: two loads that stay within the 24 bytes.
        __m128i const low = _mm_loadu_si128(reinterpret_cast<__m128i const*>(p));
        __m128i const high = _mm_loadu_si128(reinterpret_cast<__m128i const*>(p + 8));
        // The low lane holds bytes 0 to 15 and the high lane bytes 8 to 23.
        __m256i const both = _mm256_inserti128_si256(_mm256_castsi128_si256(low), high, 1);
        // A shuffle index with its top bit set writes a zero byte, which becomes each lane's
        // lowest byte and left-justifies the 24 bits.
        constexpr char z = -1;
        if constexpr (encoding == Encoding::int24Little)
            return _mm256_shuffle_epi8(both, _mm256_setr_epi8(z, 0, 1, 2, z, 3, 4, 5, z, 6, 7, 8, z, 9, 10, 11,  //
                                                              z, 4, 5, 6, z, 7, 8, 9, z, 10, 11, 12, z, 13, 14, 15));
        else
            return _mm256_shuffle_epi8(both, _mm256_setr_epi8(z, 2, 1, 0, z, 5, 4, 3, z, 8, 7, 6, z, 11, 10, 9,  //
                                                              z, 6, 5, 4, z, 9, 8, 7, z, 12, 11, 10, z, 15, 14, 13));
    } else {
        // The eight 4-byte samples fill the 32 bytes exactly.
        __m256i const words = _mm256_loadu_si256(reinterpret_cast<__m256i const*>(p));
        // The byte shuffle acts within each 128-bit lane, so both lanes repeat the same
        // byte-reversal pattern.
        if constexpr (encoding == Encoding::int32Big || encoding == Encoding::float32Big)
            return _mm256_shuffle_epi8(words, _mm256_setr_epi8(3, 2, 1, 0, 7, 6, 5, 4, 11, 10, 9, 8, 15, 14, 13, 12,  //
                                                               3, 2, 1, 0, 7, 6, 5, 4, 11, 10, 9, 8, 15, 14, 13, 12));
        else
            return words;
    }
}

// The same conversion the scalar decoding makes: integers to float, then the
// one exact factor; floats unchanged.
template <Encoding encoding>
inline __attribute__((always_inline)) __m256 toFloats(__m256i v) noexcept
{
    // The bits are reinterpreted as floats, with no conversion.
    if constexpr (encoding == Encoding::float32Little || encoding == Encoding::float32Big)
        return _mm256_castsi256_ps(v);
    else
        return _mm256_mul_ps(_mm256_cvtepi32_ps(v), _mm256_set1_ps(1.0f / 2147483648.0f));
}

// Rows of eight frames become rows of eight channels.
inline __attribute__((always_inline)) void transpose(__m256 (&r)[8]) noexcept
{
    // The first stage interleaves neighbouring rows within each 128-bit lane.
    __m256 const t0 = _mm256_unpacklo_ps(r[0], r[1]);
    __m256 const t1 = _mm256_unpackhi_ps(r[0], r[1]);
    __m256 const t2 = _mm256_unpacklo_ps(r[2], r[3]);
    __m256 const t3 = _mm256_unpackhi_ps(r[2], r[3]);
    __m256 const t4 = _mm256_unpacklo_ps(r[4], r[5]);
    __m256 const t5 = _mm256_unpackhi_ps(r[4], r[5]);
    __m256 const t6 = _mm256_unpacklo_ps(r[6], r[7]);
    __m256 const t7 = _mm256_unpackhi_ps(r[6], r[7]);
    // 0x44 picks the low pair of elements from each input and 0xEE the high pair, giving
    // four-element columns per lane.
    __m256 const u0 = _mm256_shuffle_ps(t0, t2, 0x44);
    __m256 const u1 = _mm256_shuffle_ps(t0, t2, 0xEE);
    __m256 const u2 = _mm256_shuffle_ps(t1, t3, 0x44);
    __m256 const u3 = _mm256_shuffle_ps(t1, t3, 0xEE);
    __m256 const u4 = _mm256_shuffle_ps(t4, t6, 0x44);
    __m256 const u5 = _mm256_shuffle_ps(t4, t6, 0xEE);
    __m256 const u6 = _mm256_shuffle_ps(t5, t7, 0x44);
    __m256 const u7 = _mm256_shuffle_ps(t5, t7, 0xEE);
    // 0x20 joins the low lanes (frames 0 to 3 with frames 4 to 7) and 0x31 joins the high lanes,
    // so r[c] ends up holding channel c for frames 0 to 7.
    r[0] = _mm256_permute2f128_ps(u0, u4, 0x20);
    r[1] = _mm256_permute2f128_ps(u1, u5, 0x20);
    r[2] = _mm256_permute2f128_ps(u2, u6, 0x20);
    r[3] = _mm256_permute2f128_ps(u3, u7, 0x20);
    r[4] = _mm256_permute2f128_ps(u0, u4, 0x31);
    r[5] = _mm256_permute2f128_ps(u1, u5, 0x31);
    r[6] = _mm256_permute2f128_ps(u2, u6, 0x31);
    r[7] = _mm256_permute2f128_ps(u3, u7, 0x31);
}

template <Encoding encoding>
uint64_t convert(int* const* dest, uint64_t destOffset, unsigned char const* source, size_t stride,
                 uint64_t numFrames) noexcept
{
    // The float results are written into the int slot arrays themselves, as the scalar decoding
    // does.
    float* slots[8];
    for (int c = 0; c < 8; ++c)
        slots[c] = reinterpret_cast<float*>(dest[c] + destOffset);
    // numFrames is rounded down to a multiple of eight, so 21 frames convert 16 and leave 5.
    uint64_t const frames = numFrames & ~uint64_t(7);
    for (uint64_t n = 0; n < frames; n += 8) {
        unsigned char const* const frame = source + n * stride;
        __m256 rows[8];
        for (size_t f = 0; f < 8; ++f)
            rows[f] = toFloats<encoding>(loadFrame<encoding>(frame + f * stride));
        transpose(rows);
        for (int c = 0; c < 8; ++c)
            _mm256_storeu_ps(slots[c] + n, rows[c]);
    }
    // The caller converts the remaining frames from this count on.
    return frames;
}

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

} // namespace

bool DeinterleavingKernels::available() noexcept
{
    // The CPU check runs once, on the first call, and its result is reused.
    static bool const hasAvx2 = __builtin_cpu_supports("avx2");
    return hasAvx2;
}

uint64_t DeinterleavingKernels::convertEightChannels(Encoding encoding, int* const* dest, uint64_t destOffset,
                                                     unsigned char const* source, size_t stride,
                                                     uint64_t numFrames) noexcept
{
    // Returning 0 leaves every frame to the scalar path.
    if (!available())
        return 0;
    // Each case selects a separate instantiation, so that the encoding tests inside the kernels
    // are resolved at compile time.
    switch (encoding) {
    case Encoding::int16Little: return convert<Encoding::int16Little>(dest, destOffset, source, stride, numFrames);
    case Encoding::int16Big: return convert<Encoding::int16Big>(dest, destOffset, source, stride, numFrames);
    case Encoding::int24Little: return convert<Encoding::int24Little>(dest, destOffset, source, stride, numFrames);
    case Encoding::int24Big: return convert<Encoding::int24Big>(dest, destOffset, source, stride, numFrames);
    case Encoding::int32Little: return convert<Encoding::int32Little>(dest, destOffset, source, stride, numFrames);
    case Encoding::int32Big: return convert<Encoding::int32Big>(dest, destOffset, source, stride, numFrames);
    case Encoding::float32Little: return convert<Encoding::float32Little>(dest, destOffset, source, stride, numFrames);
    case Encoding::float32Big: return convert<Encoding::float32Big>(dest, destOffset, source, stride, numFrames);
    case Encoding::none: break;
    }
    // For none, nothing is converted.
    return 0;
}

} // namespace kvx
