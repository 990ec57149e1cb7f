/*
 * Checks how PeakProcessor sizes its remix vectors from the transient settings it is built with,
 * and what setSize and reset do to values it already holds. The constructor fixes the relaxation
 * record before any setSize, and the vectors take their sizes only from setSize.
 */
#include "analysis/PeakProcessor.h"

#include <gtest/gtest.h>

#include "framework/DataFrameAna.h"
#include "framework/Globals.h"

namespace {

// The processor's state, set as its frame operations would have left it.
template <class V>
V& planted(V const& v)
{
    // The const is cast away so a test can write into vectors the processor hands out by const
    // reference.
    return const_cast<V&>(v);
}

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
    EXPECT_EQ(proc.relaxation().mValid, c.relaxOn) << c.name;
    EXPECT_EQ(proc.relaxTime(), -1.0f);
    proc.setSize(1024, 44100.0);
    EXPECT_EQ(proc.binWidthHz(), 43.06640625f);
    EXPECT_EQ(proc.replacement().harmonicClass.size(), 1024);
    EXPECT_EQ(proc.remixGain().size(), c.remixGain) << c.name;
    EXPECT_EQ(proc.relaxWeight().size(), c.remixGain) << c.name;
    EXPECT_EQ(proc.remixReference().size(), c.remixReference) << c.name;
}

// With N = 1024 the half spectrum holds 513 bins. The reference needs only transientPreserve 1.
// The gain and weight vectors also need a relax text that gives a valid relaxation, which "-5"
// does not.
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
    // Growing from 256 to 512 (129 to 257 bins) keeps the planted entry and zeroes the new ones,
    // while the harmonic classes are cleared.
    planted(proc.remixReference())[3] = 2.0f;
    proc.replacement().harmonicClass[5] = 63;
    proc.setSize(512, 8000.0);
    EXPECT_EQ(proc.remixReference().size(), 257);
    EXPECT_EQ(proc.remixReference()[3], 2.0f);
    EXPECT_EQ(proc.remixReference()[200], 0.0f);
    EXPECT_EQ(proc.replacement().harmonicClass[5], 0);
    DataFrameAna frame(256, 0, DataFrame::Allocator());
    proc.endRemixedFrame(&frame);
    EXPECT_FALSE(proc.firstFrame());
    planted(proc.shiftedSpectrum()).resize(4);
    proc.reset();
    EXPECT_EQ(proc.remixReference()[3], 0.0f);
    EXPECT_TRUE(proc.firstFrame());
    EXPECT_TRUE(proc.shiftedSpectrum().empty());
}

} // namespace
