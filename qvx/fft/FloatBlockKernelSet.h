#pragma once

// Entry points of one build of the block operations (FloatBlocks.h); the
// widest the processor runs is chosen once, by the FFT's own test.

#include "fft/PowerOfTwoFft.h"

namespace libfft_implementation {

struct FloatBlockKernels {
    void (*multiplyInPlace)(float* x, const float* w, long n);
    void (*addInPlace)(float* acc, const float* x, long n);
    void (*divide)(float* out, const float* num, const float* den, long n);
    void (*minMax)(const float* x, long n, float& smallest, float& largest);
};

extern const FloatBlockKernels kSseFloatBlocks;
extern const FloatBlockKernels kAvxFloatBlocks;
extern const FloatBlockKernels kAvx512FloatBlocks;

// The build for an instruction set (SSE for the scalar level too).
const FloatBlockKernels& floatBlocksFor(SimdLevel level);

} // namespace libfft_implementation
