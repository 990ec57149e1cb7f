#include "math/ScopedNoDenormals.h"

#if defined(__SSE__)
#include <xmmintrin.h>
#endif

namespace kvx {

#if defined(__SSE__)

namespace {

// MXCSR: flush-to-zero (bit 15) and denormals-are-zero (bit 6).
constexpr uint32_t flushDenormals = 0x8040;

} // namespace

ScopedNoDenormals::ScopedNoDenormals() noexcept : savedState(_mm_getcsr())
{
    _mm_setcsr(savedState | flushDenormals);
}

ScopedNoDenormals::~ScopedNoDenormals() noexcept
{
    _mm_setcsr(savedState);
}

#else

// Other processors keep their floating-point mode.
ScopedNoDenormals::ScopedNoDenormals() noexcept = default;
ScopedNoDenormals::~ScopedNoDenormals() noexcept = default;

#endif

} // namespace kvx
