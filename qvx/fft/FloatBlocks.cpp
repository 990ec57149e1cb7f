/*
 * Routes the public block operations through a table of kernel pointers chosen once, from the best
 * instruction set level the machine reports. floatBlocksFor maps a level to its table; blocks()
 * caches that table in a function-local static, so detection runs on the first call only.
 */
#include "fft/FloatBlocks.h"

#include "fft/FloatBlockKernelSet.h"

namespace libfft_implementation {

const FloatBlockKernels& floatBlocksFor(SimdLevel level)
{
    switch (level) {
    case SimdLevel::Avx512:
        return kAvx512FloatBlocks;
    case SimdLevel::Avx:
        return kAvxFloatBlocks;
    // Every level not named above, including any added later to the enum, gets the SSE table.
    default:
        return kSseFloatBlocks;
    }
}

} // namespace libfft_implementation

namespace libfft {

namespace {

const libfft_implementation::FloatBlockKernels& blocks()
{
    // Initialised once, on first call and safely under concurrent first calls by the C++ rules for
    // local statics.
    static const libfft_implementation::FloatBlockKernels& chosen =
        libfft_implementation::floatBlocksFor(libfft_implementation::bestSimdLevel());
    return chosen;
}

} // namespace

void multiplyInPlace(float* x, const float* w, long n) { blocks().multiplyInPlace(x, w, n); }

void addInPlace(float* acc, const float* x, long n) { blocks().addInPlace(acc, x, n); }

void divide(float* out, const float* num, const float* den, long n) { blocks().divide(out, num, den, n); }

void minMax(const float* x, long n, float& smallest, float& largest) { blocks().minMax(x, n, smallest, largest); }

} // namespace libfft
