/*
 * Checks how designResamplerFilter picks the oversampling factor, Kaiser beta, half length and
 * window length from a stop-band attenuation and a rate ratio, and how it backs off when a design
 * grows too long.
 */
#include "analysis/ResamplerDesign.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(ResamplerDesignTest, PhasesWindowAndLengthFollowTheAttenuation)
{
    struct Case {
        double att, ratio;
        int F;
        double beta;
        // In each row the window is filterOver × (2 × halfLength + 1), e.g. 29 × 89 = 2581 and 9 ×
        // 61 = 549. Ratio 0.5 nearly doubles the half length (30 to 59), while ratio 2 matches
        // ratio 1.
        int h, window;
    } const cases[] = {
        {70, 1.0, 29, 6.75526, 44, 2581},
        {50, 1.0, 9, 4.55126, 30, 549},
        {50, 0.5, 9, 4.55126, 59, 9 * 119},
        {100, 1.0, 159, 10.06126, 65, 159 * 131},
        {70, 2.0, 29, 6.75526, 44, 2581},
        {30, 1.0, 3, 0.5842 * std::pow(9.0, 0.4) + 0.07886 * 9, 16, 3 * 33},
    };
    for (Case const& c : cases) {
        ResamplerDesign const d = designResamplerFilter(c.att, c.ratio);
        EXPECT_EQ(d.filterOver, c.F) << c.att << " dB, ratio " << c.ratio;
        EXPECT_NEAR(d.kaiserBeta, c.beta, 5e-6) << c.att;
        EXPECT_EQ(d.halfLength, c.h) << c.att << " dB, ratio " << c.ratio;
        EXPECT_EQ(d.windowLength(), c.window) << c.att;
        EXPECT_EQ(d.stopAtt, c.att);
    }
}

TEST(ResamplerDesignTest, TooWideADesignGivesUpAttenuationInSixDecibelSteps)
{
    // At a hundredth of the input rate 70 dB would need 8638 taps, 64 dB 7802.
    ResamplerDesign const d = designResamplerFilter(70, 0.01);
    // 70 dB is too long, and one 6 dB step to 64 dB fits with half length 3901.
    EXPECT_EQ(d.stopAtt, 64);
    EXPECT_EQ(d.halfLength, 3901);
    EXPECT_EQ(d.filterOver, 21);
    // Nothing fits: the attenuation stops falling at 10 dB or below.
    ResamplerDesign const floor = designResamplerFilter(40, 1e-6);
    EXPECT_EQ(floor.stopAtt, 10);
}
