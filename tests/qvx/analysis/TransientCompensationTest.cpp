/*
 * Checks the transient compensation table that buildTransientCompensation derives from the largest
 * window of a window set, for a window shorter than the table (16) and a long one (1025).
 */
#include "analysis/TransientCompensation.h"

#include <gtest/gtest.h>

#include "QvxTestSupport.h"
#include "framework/Globals.h"

TEST(TransientCompensationTest, FactorsFromTheLargestWindowEvenBelow23Samples)
{
    for (int L : {16, 1025}) {
        Globals g(0, nullptr);
        qvx_test::loadBuiltCatalogue();
        g.buildWindowSet(0, L, L);
        buildTransientCompensation(g, 0);
        auto const& overlaps = g.transientWeights[0][0];
        auto const& values = g.transientWeights[0][1];
        // There are 24 entries for overlaps 0 to 23, and entry 0 is factor 1.
        ASSERT_EQ(values.size(), 24u);
        EXPECT_EQ(overlaps[23], 23.f);
        EXPECT_EQ(values[0], 1.f);
        auto const& w = g.windows[0][0].window();
        int top = 0;
        for (int i = 1; i < w.size(); ++i)
            if (w[i] > w[top])
                top = i;
        for (int k = 1; k < 24; ++k) {
            // The samples k frames apart that share the peak's overlap, at a step of L / k.
            int const step = L / k;
            double sum = 0;
            for (int p = top + step; step > 0 && p < L; p += step)
                sum += double(w[p]) * w[p];
            double const peak = double(w[top]) * w[top];
            // With P the peak sample's square and S the sum of squares at steps of L / k after the
            // peak, the factor is (2S + P) / (P + S). For L = 16 and k > 16 the step is 0, so S =
            // 0 and the factor is 1.
            EXPECT_FLOAT_EQ(values[k], static_cast<float>((2 * sum + peak) / (peak + sum))) << L << " " << k;
            if (step == 0) {
                EXPECT_EQ(values[k], 1.f) << "a window shorter than k adds nothing";
            }
        }
    }
}
