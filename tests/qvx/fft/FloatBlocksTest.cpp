/*
 * Checks that the float block kernels (multiply in place, add in place, divide and min/max) give
 * exactly the scalar loop's values. This is checked in the front end's chosen build and in each
 * SIMD build from Sse up to the best level this processor supports. Lengths around the vector
 * widths and unaligned starts make both the vector body and the remainder handling run.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "fft/FloatBlockKernelSet.h"
#include "fft/FloatBlocks.h"

namespace {

using libfft_implementation::FloatBlockKernels;
using libfft_implementation::SimdLevel;

// The front end's choice first, then every build this processor runs.
std::vector<FloatBlockKernels> buildsOfThisMachine()
{
    // The first entry is the front end's own set, so its dispatch choice is covered as well as the
    // explicit builds.
    std::vector<FloatBlockKernels> builds{{&libfft::multiplyInPlace, &libfft::addInPlace, &libfft::divide,
                                           &libfft::minMax}};
    for (int level = static_cast<int>(SimdLevel::Sse);
         level <= static_cast<int>(libfft_implementation::bestSimdLevel()); ++level)
        builds.push_back(libfft_implementation::floatBlocksFor(static_cast<SimdLevel>(level)));
    return builds;
}

} // namespace

// Each block operation gives exactly the plain loop's values, for lengths
// around the vector widths and from unaligned starts, in every build.
TEST(FloatBlocksTest, EqualThePlainLoops)
{
    std::vector<FloatBlockKernels> const builds = buildsOfThisMachine();
    for (std::size_t b = 0; b < builds.size(); ++b) {
        FloatBlockKernels const& ops = builds[b];
        // The lengths straddle 4, 8 and 16, so full vectors, tails and single values all occur.
        for (long n : {1L, 3L, 4L, 5L, 8L, 13L, 16L, 17L, 31L, 33L, 256L}) {
            // The offsets shift x and w off the vector alignment of the vector data.
            for (long offset : {0L, 1L, 3L}) {
                SCOPED_TRACE(testing::Message() << "build " << b << ", " << n << " values from " << offset);
                std::vector<float> a(static_cast<std::size_t>(n + offset)), c(a.size());
                for (std::size_t i = 0; i < a.size(); ++i) {
                    a[i] = 0.1f * static_cast<float>((i * 29) % 23) - 1.3f;
                    // w stays within [0.7, 0.81), never zero, so every quotient is finite; x spans
                    // negative and positive values for min/max.
                    c[i] = 0.7f + 0.01f * static_cast<float>((i * 37) % 11);
                }
                float* x = a.data() + offset;
                float const* w = c.data() + offset;
                std::vector<float> product(x, x + n), sum(x, x + n), quotient(static_cast<std::size_t>(n));
                ops.multiplyInPlace(product.data(), w, n);
                ops.addInPlace(sum.data(), w, n);
                ops.divide(quotient.data(), x, w, n);
                float lo = 0, hi = 0;
                ops.minMax(x, n, lo, hi);
                for (long i = 0; i < n; ++i) {
                    // EXPECT_EQ, not NEAR: each lane must round exactly as the scalar float
                    // operation does.
                    EXPECT_EQ(product[static_cast<std::size_t>(i)], x[i] * w[i]);
                    EXPECT_EQ(sum[static_cast<std::size_t>(i)], x[i] + w[i]);
                    EXPECT_EQ(quotient[static_cast<std::size_t>(i)], x[i] / w[i]);
                }
                EXPECT_EQ(lo, *std::min_element(x, x + n));
                EXPECT_EQ(hi, *std::max_element(x, x + n));
            }
        }
    }
}
