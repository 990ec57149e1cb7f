/*
 * Tests EqualLoudness<float>: its fixed 30-point tables, the contour that setWeights computes for
 * a phon level, and the per-bin amplitude and power weights derived from that contour. setWeights
 * takes a bin count, a bin spacing in Hz, a phon level and a normalise flag. Each call refills
 * contour, binWeights and mPowWeights and stores the clamped level. These derived vectors stay
 * empty until the first call.
 */
#include "grelm/EqualLoudness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "grelm/error.h"

namespace {

TEST(EqualLoudness, TablesOfThirtyPointsClosedAt18kHz)
{
    EqualLoudness<float> const e;
    // The frequency axis and the three parameter tables are checked for equal length, since each
    // index names one frequency in all four.
    for (auto const* table : {&e.frequencies, &e.alphaF, &e.lU, &e.tF})
        EXPECT_EQ(table->size(), 30);
    // Index 29 (18 kHz) must repeat the 20 Hz parameter values in each table.
    for (auto const* table : {&e.alphaF, &e.lU, &e.tF})
        EXPECT_EQ((*table)[0], (*table)[29]);
    EXPECT_EQ(e.frequencies[0], 20.0f);
    EXPECT_EQ(e.frequencies[28], 12500.0f);
    EXPECT_EQ(e.frequencies[29], 18000.0f);
    // Frequencies must rise strictly, so no two points share a frequency.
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
    // Index 17 is 1 kHz. The test recomputes the standard's formula in double: af adds the phon
    // term to the threshold term, and level converts af back to dB. At 1 kHz the level must land
    // within 0.05 dB of the phon value.
    double const phon = 40.0;
    double const af = 4.47e-3 * (std::pow(10.0, 0.025 * phon) - 1.15) +
                      std::pow(0.4 * std::pow(10.0, (e.tF[k] + e.lU[k]) / 10.0 - 9.0), e.alphaF[k]);
    double const level = 10.0 / e.alphaF[k] * std::log10(af) - e.lU[k] + 94.0;
    EXPECT_NEAR(level, 40.0, 0.05);
}

// The contour against the standard: at 1 kHz the level equals the phon
// value; at 20 Hz 99.85 dB (40 phon) and 109.51 dB (60 phon).
TEST(EqualLoudness, ContourFollowsTheStandard)
{
    EqualLoudness<float> e;
    // Adding 10 to these floats is exact, so the loop visits 20 through 80 phon. The stored level
    // equals each request because all of them lie inside 0..90.
    for (float phon = 20.0f; phon <= 80.0f; phon += 10.0f) {
        e.setWeights(4, 100.0f, phon, false);
        EXPECT_NEAR(e.contour[17], phon, 0.05f) << phon;
        EXPECT_EQ(e.level, phon);
    }
    struct Case {
        float phon, at20Hz;
    } const cases[] = {{40.0f, 99.85f}, {50.0f, 104.72f}, {60.0f, 109.51f}};
    for (Case const& c : cases) {
        e.setWeights(4, 100.0f, c.phon, false);
        // contour[0] is the 20 Hz point, where the level rises well above the phon value.
        EXPECT_NEAR(e.contour[0], c.at20Hz, 0.01f) << c.phon;
    }
    // Held to 0..90 phon.
    e.setWeights(4, 100.0f, 120.0f, false);
    // 120 phon is clamped to 90. The contour must then match the one computed for 90 exactly.
    EXPECT_EQ(e.level, 90.0f);
    float const at90 = e.contour[0];
    e.setWeights(4, 100.0f, 90.0f, false);
    EXPECT_EQ(e.contour[0], at90);
    e.setWeights(4, 100.0f, -5.0f, false);
    EXPECT_EQ(e.level, 0.0f);
}

// 1024 bins at 44.1 kHz, 50 phon: weight 1 at the most sensitive bin (73,
// 3143.8 Hz); bin 0 takes the 20 Hz level, 10^(-(104.72-45.98)/20).
TEST(EqualLoudness, BinWeights)
{
    EqualLoudness<float> e;
    // 43.066406 Hz is 44100/1024, so bin 73 sits at 73 × 43.066 ≈ 3143.8 Hz.
    e.setWeights(513, 43.066406f, 50.0f, false);
    ASSERT_EQ(e.binWeights.size(), 513);
    ASSERT_EQ(e.mPowWeights.size(), 513);
    // The scan uses a strict greater-than, so the first bin wins on ties.
    int top = 0;
    for (int k = 1; k < 513; ++k)
        if (e.binWeights[k] > e.binWeights[top])
            top = k;
    EXPECT_EQ(top, 73);
    EXPECT_EQ(e.binWeights[73], 1.0f);
    // Bin 0 lies below 20 Hz and takes the 20 Hz level. The tolerance is 1% of the expected
    // weight.
    EXPECT_NEAR(e.binWeights[0], 1.1666e-3f, 1.1666e-5f);
    EXPECT_FLOAT_EQ(e.mPowWeights[0], e.binWeights[0] * e.binWeights[0]);

    // With normalisation, amplitude and power weights each sum to 1 on their own, and the peak
    // stays at bin 73.
    e.setWeights(513, 43.066406f, 50.0f, true);
    double amp = 0.0, pow = 0.0;
    for (int k = 0; k < 513; ++k) {
        amp += e.binWeights[k];
        pow += e.mPowWeights[k];
    }
    EXPECT_NEAR(amp, 1.0, 1e-5);
    EXPECT_NEAR(pow, 1.0, 1e-5);
    EXPECT_EQ(std::max_element(e.binWeights.begin(), e.binWeights.end()) - e.binWeights.begin(), 73);
}

TEST(EqualLoudness, NoBinsIsAnError)
{
    EqualLoudness<float> e;
    EXPECT_THROW(e.setWeights(0, 43.0f, 50.0f, true), grelm::error);
}

} // namespace
