#include <gtest/gtest.h>

#include <vector>

#include "analysis/EveryOther.h"

namespace {

// Slices of stride 2 and 1 of every length up to a few groups give their
// elements in order; each lies in a store that ends at its last element, so
// a read past it shows under the address checker.
TEST(EveryOtherTest, CopiesEachElementOfTheSlice)
{
    for (int stride : {2, 1}) {
        for (int n = 0; n <= 11; ++n) {
            SCOPED_TRACE(testing::Message() << "stride " << stride << ", " << n << " elements");
            std::vector<float> store(n == 0 ? 0 : stride * (n - 1) + 1);
            for (int i = 0; i < static_cast<int>(store.size()); ++i)
                store[i] = 0.5f * i - 3.0f;
            grelm::Container::VectorSlice<float> const slice(store.data(), n, stride);
            std::vector<float> out(n, -1.0f);
            qvx_internal::copyEveryOther(out.data(), slice);
            for (int i = 0; i < n; ++i)
                EXPECT_EQ(out[i], store[stride * i]) << i;
        }
    }
}

} // namespace
