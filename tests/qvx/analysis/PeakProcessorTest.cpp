#include "analysis/PeakProcessor.h"

#include <gtest/gtest.h>

#include "framework/Globals.h"

namespace {

struct Case {
    char const* name;
    int preserve;
    char const* relax;
    bool relaxOn;
    int remixGain;
    int remixReference;
};

class PeakProcessorSizing : public ::testing::TestWithParam<Case> {};

TEST_P(PeakProcessorSizing, RemixVectorsFollowTheTransientSettings)
{
    Case const& c = GetParam();
    Globals g(0, nullptr);
    ParametresAnalyseur p;
    p.transientPreserve = c.preserve;
    p.tdRelax = c.relax;
    PeakProcessor proc(&g, p, 0, 0);
    EXPECT_EQ(proc.mRelaxParam.mValid, c.relaxOn) << c.name;
    EXPECT_EQ(proc.mRelaxTime, -1.0f);
    proc.setSize(1024, 44100.0);
    EXPECT_EQ(proc.mBinWidthHz, 43.06640625f);
    EXPECT_EQ(proc.mBinClasses.size(), 1024);
    EXPECT_EQ(proc.mRemixGain.size(), c.remixGain) << c.name;
    EXPECT_EQ(proc.mRelaxWeight.size(), c.remixGain) << c.name;
    EXPECT_EQ(proc.mRemixReference.size(), c.remixReference) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Options, PeakProcessorSizing,
                         ::testing::Values(Case{"P0", 0, "", false, 0, 0}, Case{"P1", 1, "", false, 0, 513},
                                           Case{"P1 relax", 1, "20", true, 513, 513},
                                           Case{"P1 negative relax", 1, "-5", false, 0, 513},
                                           Case{"P0 relax", 0, "20", true, 0, 0}));

TEST(PeakProcessorTest, GrowingKeepsValuesAndResetZeroes)
{
    Globals g(0, nullptr);
    ParametresAnalyseur p;
    p.transientPreserve = 1;
    p.tdRelax = "20";
    PeakProcessor proc(&g, p, 0, 0);
    proc.setSize(256, 8000.0);
    proc.mRemixReference[3] = 2.0f;
    proc.mBinClasses[5] = 63;
    proc.setSize(512, 8000.0);
    EXPECT_EQ(proc.mRemixReference.size(), 257);
    EXPECT_EQ(proc.mRemixReference[3], 2.0f);
    EXPECT_EQ(proc.mRemixReference[200], 0.0f);
    EXPECT_EQ(proc.mBinClasses[5], 0);
    proc.mFirstFrame = false;
    proc.mShiftedSpectrum.resize(4);
    proc.reset();
    EXPECT_EQ(proc.mRemixReference[3], 0.0f);
    EXPECT_TRUE(proc.mFirstFrame);
    EXPECT_TRUE(proc.mShiftedSpectrum.empty());
}

} // namespace
