#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "fft/FloatBlocks.h"

// Each block operation gives exactly the plain loop's values, for lengths
// around the vector width and from unaligned starts.
TEST(FloatBlocksTest, EqualThePlainLoops)
{
    for (long n : {1L, 3L, 4L, 5L, 8L, 13L, 256L}) {
        for (long offset : {0L, 1L, 3L}) {
            SCOPED_TRACE(testing::Message() << n << " values from " << offset);
            std::vector<float> a(static_cast<std::size_t>(n + offset)), b(a.size());
            for (std::size_t i = 0; i < a.size(); ++i) {
                a[i] = 0.1f * static_cast<float>(i) - 1.3f;
                b[i] = 0.7f + 0.01f * static_cast<float>((i * 37) % 11);
            }
            float* x = a.data() + offset;
            float const* w = b.data() + offset;
            std::vector<float> product(x, x + n), sum(x, x + n), quotient(static_cast<std::size_t>(n));
            libfft::multiplyInPlace(product.data(), w, n);
            libfft::addInPlace(sum.data(), w, n);
            libfft::divide(quotient.data(), x, w, n);
            float lo = 0, hi = 0;
            libfft::minMax(x, n, lo, hi);
            for (long i = 0; i < n; ++i) {
                EXPECT_EQ(product[static_cast<std::size_t>(i)], x[i] * w[i]);
                EXPECT_EQ(sum[static_cast<std::size_t>(i)], x[i] + w[i]);
                EXPECT_EQ(quotient[static_cast<std::size_t>(i)], x[i] / w[i]);
            }
            EXPECT_EQ(lo, *std::min_element(x, x + n));
            EXPECT_EQ(hi, *std::max_element(x, x + n));
        }
    }
}
