#include "math/ScopedNoDenormals.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <xmmintrin.h>

namespace {

// Kept out of the optimiser's reach, so the processor does the arithmetic.
float multiply(float a, float b)
{
    volatile float x = a;
    volatile float y = b;
    return x * y;
}

} // namespace

TEST(ScopedNoDenormals, FlushesInsideTheScopeAndRestoresTheModeAfter)
{
    float const denormal = FLT_MIN / 4.0f;
    ASSERT_NE(multiply(FLT_MIN, 0.25f), 0.0f);
    unsigned const before = _mm_getcsr();
    {
        kvx::ScopedNoDenormals guard;
        EXPECT_EQ(_mm_getcsr() & 0x8040u, 0x8040u);
        // A denormal result is flushed, and a denormal input reads as zero.
        EXPECT_EQ(multiply(FLT_MIN, 0.25f), 0.0f);
        EXPECT_EQ(multiply(denormal, 2.0f), 0.0f);
        {
            kvx::ScopedNoDenormals nested;
        }
        EXPECT_EQ(multiply(denormal, 2.0f), 0.0f);
    }
    EXPECT_EQ(_mm_getcsr(), before);
    EXPECT_EQ(multiply(denormal, 2.0f), FLT_MIN / 2.0f);
}

TEST(ScopedNoDenormals, RestoresAModeThatAlreadyFlushed)
{
    unsigned const original = _mm_getcsr();
    _mm_setcsr(original | 0x8000u);
    {
        kvx::ScopedNoDenormals guard;
    }
    EXPECT_EQ(_mm_getcsr(), original | 0x8000u);
    _mm_setcsr(original);
}
