#include "grelm/EqualLoudness.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(EqualLoudness, TablesOfThirtyPointsClosedAt18kHz)
{
    EqualLoudness<float> const e;
    for (auto const* table : {&e.frequencies, &e.alphaF, &e.lU, &e.tF})
        EXPECT_EQ(table->size(), 30);
    for (auto const* table : {&e.alphaF, &e.lU, &e.tF})
        EXPECT_EQ((*table)[0], (*table)[29]);
    EXPECT_EQ(e.frequencies[0], 20.0f);
    EXPECT_EQ(e.frequencies[28], 12500.0f);
    EXPECT_EQ(e.frequencies[29], 18000.0f);
    for (int i = 1; i < 30; ++i)
        EXPECT_LT(e.frequencies[i - 1], e.frequencies[i]);
    for (auto const* derived : {&e.aF, &e.contour, &e.binContour, &e.binWeights, &e.mPowWeights})
        EXPECT_EQ(derived->size(), 0);
}

TEST(EqualLoudness, IsoValues)
{
    EqualLoudness<float> const e;
    EXPECT_EQ(e.tF[17], 2.4f);     // 1 kHz
    EXPECT_EQ(e.alphaF[23], 0.242f); // 4 kHz
    EXPECT_EQ(e.lU[18], -2.7f);    // 1250 Hz
    // The contour of the standard on these tables: 40 phon is 40 dB at 1 kHz
    // (numpy: 40.0100).
    int const k = 17;
    double const phon = 40.0;
    double const af = 4.47e-3 * (std::pow(10.0, 0.025 * phon) - 1.15) +
                      std::pow(0.4 * std::pow(10.0, (e.tF[k] + e.lU[k]) / 10.0 - 9.0), e.alphaF[k]);
    double const level = 10.0 / e.alphaF[k] * std::log10(af) - e.lU[k] + 94.0;
    EXPECT_NEAR(level, 40.0, 0.05);
}

} // namespace
