/*
 * Tests FBpf_DynScale's cepstral lifter and its assignment. init_cep_smoothing takes a cut-off, a
 * sample rate and a size, records the rate and an order, and fills a lifter of that size. The
 * lifter is 1 at index 0, 0.08 at the order and at size minus order, symmetric about the middle
 * and zero between. The order is held at half the size for very low and zero cut-offs, and at 0
 * for negative or very high ones.
 */
#include "fft/FBpf_DynScale.h"

#include <gtest/gtest.h>

namespace {

using qvx_internal::FBpf_DynScale;

TEST(FBpf_DynScale, CepstralLifterKeepsTheOrderForTheCutoff)
{
    FBpf_DynScale d;
    d.init_cep_smoothing(700, 44100, 1024);
    EXPECT_EQ(d.mSampleRate, 44100);
    EXPECT_EQ(d.mLifterOrder, 38);
    ASSERT_EQ(d.mLifter.size(), 1024);
    EXPECT_FLOAT_EQ(d.mLifter[0], 1.0f);
    EXPECT_FLOAT_EQ(d.mLifter[38], 0.08f);
    // 1024 − 38 = 986 mirrors index 38.
    EXPECT_FLOAT_EQ(d.mLifter[986], 0.08f);
    EXPECT_FLOAT_EQ(d.mLifter[1], d.mLifter[1023]);
    EXPECT_GT(d.mLifter[1], d.mLifter[2]);
    for (int i = 39; i <= 985; ++i)
        ASSERT_EQ(d.mLifter[i], 0.0f) << i;
}

TEST(FBpf_DynScale, OrderStaysInsideTheLifter)
{
    // Cut-offs so low that the order would pass half the cepstrum, none at all,
    // and one so high that no coefficient but the mean is kept.
    struct Case {
        double cutoff;
        int order;
    } const cases[] = {{1.0, 32}, {0.0, 32}, {-5.0, 0}, {50000.0, 0}};
    for (auto const& c : cases) {
        FBpf_DynScale d;
        d.init_cep_smoothing(c.cutoff, 44100, 64);
        EXPECT_EQ(d.mLifterOrder, c.order) << c.cutoff;
        ASSERT_EQ(d.mLifter.size(), 64);
        EXPECT_EQ(d.mLifter[0], 1.0f);
        if (c.order == 0)
            EXPECT_EQ(d.mLifter[1], 0.0f);
        else
            EXPECT_FLOAT_EQ(d.mLifter[32], 0.08f);
    }
}

TEST(FBpf_DynScale, AssignmentCopiesTheEntryButKeepsTheSmoothing)
{
    FBpf_DynScale a;
    a.mTime = 2.0;
    a.resize(2);
    // With two points, the six values go in point by point as frequency, above-mean scale and
    // below-mean scale: value 4 is the second point's frequency and value 6 its below-mean scale.
    for (int j = 0; j < 6; ++j)
        a.storeValue(j, static_cast<float>(j + 1));
    EXPECT_EQ(a.mFreqs[1], 4.0f);
    EXPECT_EQ(a.mAboveMeanScale[0], 2.0f);
    EXPECT_EQ(a.mBelowMeanScale[1], 6.0f);

    FBpf_DynScale b;
    b.init_cep_smoothing(700, 44100, 16);
    b.mValuesRead = 5;
    // Assignment takes a's time and values, but b keeps its sample rate, its 16-entry lifter and
    // its mValuesRead of 5.
    b = a;
    EXPECT_EQ(b.mTime, 2.0);
    EXPECT_EQ(b.mBelowMeanScale[1], 6.0f);
    EXPECT_EQ(b.mSampleRate, 44100);
    EXPECT_EQ(b.mLifter.size(), 16);
    EXPECT_EQ(b.mValuesRead, 5);
}

} // namespace
