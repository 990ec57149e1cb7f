/*
 * Tests the run-wide Globals object: its defaults after construction and the window set built
 * between a minimum and a maximum size. It also covers nearest-size lookup, the one-time build in
 * initWindows under concurrent calls, and the factor returned by stepShortening. buildWindowSet
 * fills windowSizes, windows and peakInfos for one input together, and getWindow searches that
 * set.
 */
#include "framework/Globals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>
#include <vector>

#include "grelm/QVXError.h"
#include "grelm/error.h"

namespace {

// Copies one input's window sizes so they compare with a std::vector<int>.
std::vector<int> sizesOf(Globals const& g, int input)
{
    return {g.windowSizes[input].begin(), g.windowSizes[input].end()};
}

TEST(GlobalsTest, FreshRunDefaults)
{
    Globals g(0, nullptr);
    EXPECT_EQ(g.canal[0].inputModules, &g.inputModules[0]);
    EXPECT_EQ(g.canal[1].inputModules, &g.inputModules[1]);
    EXPECT_STREQ(g.canal[0].fileName, "stdin");
    EXPECT_EQ(g.canal[1].fileName, nullptr);
    EXPECT_EQ(g.winnValue[0], 10);
    EXPECT_EQ(g.winnValue[1], 10);
    // Room for run-time parameters is reserved while the list starts empty.
    EXPECT_GE(g.rtParams.capacity(), 50);
    EXPECT_EQ(g.rtParams.size(), 0);
    EXPECT_EQ(g.fixedHop, -1.0);
    EXPECT_EQ(g.outputTemplateKind, 8);
    EXPECT_EQ(g.outputDataType, 'f');
    EXPECT_EQ(g.outputParamK, -1);
    EXPECT_FALSE(g.stopRequested.load());
    for (bool path : g.vectorPaths)
        EXPECT_TRUE(path);
    for (int i = 0; i < 2; ++i) {
        EXPECT_TRUE(g.f0Curves[i].mChannelMap.empty());
        EXPECT_TRUE(g.vufCurves[i].mChannelMap.empty());
    }
    EXPECT_EQ(g.equalLoudness.frequencies.size(), 30);
    EXPECT_EQ(g.equalLoudness.mNumBins, 0);

    Globals::OSControl const& os = g.osControl;
    EXPECT_EQ(os.anaOversampling, 8.0);
    EXPECT_EQ(os.anaOversamplingStart, -1.0);
    EXPECT_EQ(os.synOversampling, -1.0);
    EXPECT_EQ(os.synOversamplingStart, -1.0);
    EXPECT_TRUE(os.anaStartUnused);
    EXPECT_TRUE(os.synStartUnused);
    EXPECT_EQ(os.synSkip, -1.0);
}

TEST(GlobalsTest, WindowSetsRiseLogarithmicallyWithTheParityOfTheLargest)
{
    struct Case {
        int minSize;
        int maxSize;
        int steps;
        std::vector<int> sizes;
    };
    // From 1000 to 2048 in 10 steps, each size is about 1.0743 times the previous one, kept even
    // because 2048 is even: 1000 gives 1074, then 1154. Equal bounds give a single window.
    Case const cases[] = {
        {1000, 2048, 10, {1000, 1074, 1154, 1240, 1332, 1432, 1538, 1652, 1774, 1906, 2048}},
        {512, 4096, 3, {512, 1024, 2048, 4096}},
        {1024, 1024, 10, {1024}},
        // A minimum whose parity differs is raised: 1 passes as 2 against an even maximum.
        {1, 4, 1, {2, 4}},
        {999, 1000, 1, {1000}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.minSize);
        Globals g(0, nullptr);
        g.winnValue[1] = c.steps;
        // A Hann window of two samples is all zeros.
        g.analyseur[1].windowName = "hamming";
        // Only input 1 is built; input 0 must stay untouched.
        g.buildWindowSet(1, c.minSize, c.maxSize);
        EXPECT_EQ(sizesOf(g, 1), c.sizes);
        ASSERT_EQ(g.windows[1].size(), c.sizes.size());
        EXPECT_EQ(g.peakInfos[1].size(), c.sizes.size());
        for (std::size_t k = 0; k < c.sizes.size(); ++k) {
            EXPECT_EQ(g.windows[1][k].window().size(), c.sizes[k]);
            // A peak info slot exists for each size but is left null.
            EXPECT_EQ(g.peakInfos[1][k], nullptr);
        }
        EXPECT_EQ(g.minWindowSize[1], c.sizes.front());
        EXPECT_EQ(g.maxWindowSize[1], c.maxSize);
        EXPECT_TRUE(g.windowSizes[0].empty());
    }
}

TEST(GlobalsTest, WindowsBelowTwoSamplesAreRefused)
{
    // Each pair involves a size below two samples, either as the maximum or as a minimum that the
    // odd maximum 3 does not lift to two.
    for (auto [minSize, maxSize] : {std::pair{1, 1}, std::pair{2, 1}, std::pair{0, 3}, std::pair{1, 3}}) {
        Globals g(0, nullptr);
        try {
            g.buildWindowSet(0, minSize, maxSize);
            ADD_FAILURE() << minSize << " " << maxSize;
        } catch (qvx_2_99_94::ParameterError const& e) {
            EXPECT_STREQ(e.what(), "Quavix::Parameter Error::Globals::initWindowswindow size of less then a sample requested");
        }
        // A refused request leaves no partial window set.
        EXPECT_TRUE(g.windows[0].empty());
    }
}

TEST(GlobalsTest, GetWindowTakesTheNearestSizeAndTheSmallerOnATie)
{
    Globals g(0, nullptr);
    // Before any set is built, the lookup throws grelm::error.
    EXPECT_THROW(g.getWindow(0, 512), grelm::error);
    g.winnValue[0] = 3;
    g.buildWindowSet(0, 512, 4096);
    struct Case {
        int asked;
        int index;
    };
    // The sizes are 512, 1024, 2048 and 4096; 768 lies halfway between the first two and gets the
    // smaller, 769 the larger, and 3072 gets 2048; requests beyond either end clamp.
    for (Case const& c : {Case{1, 0}, Case{767, 0}, Case{768, 0}, Case{769, 1}, Case{3072, 2}, Case{100000, 3}}) {
        SCOPED_TRACE(c.asked);
        EXPECT_EQ(g.getWindow(0, c.asked), &g.windows[0][c.index]);
    }

    Globals one(0, nullptr);
    one.buildWindowSet(0, 1024, 1024);
    EXPECT_EQ(one.getWindow(0, 16), &one.windows[0][0]);
    // With a single window, every request returns it.
    EXPECT_EQ(one.getWindow(0, 1 << 20), &one.windows[0][0]);
}

TEST(GlobalsTest, InitWindowsBuildsTheSetOnceFromTheWindowFunction)
{
    Globals g(0, nullptr);
    g.winnValue[1] = 3;
    BPF& seconds = g.breakPointDesc[BP_SYNTHESIS_WINDOW];
    seconds.clear();
    // The function's values in seconds, times the rate of 1000 passed to initWindows, give the
    // minimum and maximum window sizes.
    seconds.push_back(0.0, 0.5116);
    seconds.push_back(1.0, 4.0959);
    // 511.6 and 4095.9 samples round to 512 and 4096.
    std::vector<SWindow*> found(8);
    std::vector<std::thread> threads;
    for (int k = 0; k < 8; ++k)
        threads.emplace_back([&g, &found, k] {
            g.initWindows(1, 1000.0);
            found[k] = g.getWindow(1, 1);
        });
    for (std::thread& t : threads)
        t.join();
    EXPECT_TRUE(g.windowsBuilt[1].ready());
    EXPECT_EQ(sizesOf(g, 1), (std::vector<int>{512, 1024, 2048, 4096}));
    for (SWindow* w : found)
        EXPECT_EQ(w, &g.windows[1][0]);
    // A later change of the function is not seen: the set is built once.
    seconds.push_back(2.0, 1.0);
    g.initWindows(1, 1000.0);
    EXPECT_EQ(g.windowSizes[1].size(), 4);
}

// A transposition in time shortens the analysis step by its factor up to the
// run's bound, or a higher transposition already set, plus the modulation's
// depth; one in the spectrum, or a range that never rises, leaves it.
TEST(GlobalsTest, StepShorteningFollowsTheHighestTranspositionInTime)
{
    // Cents combine as max(bound, set) + depth, and the factor is 2^(cents/1200): 600 plus depth
    // 600 gives 2, set 1800 over bound 600 gives 2^1.5, set 1800 plus depth 600 gives 4. Modes 1
    // and 2 and non-positive values give 1.
    struct Case {
        int mode;
        double bound;
        double set;
        double depth;
        double expected;
    } const cases[] = {
        {0, 1200, 0, 0, 2.0},       {0, 2400, 0, 0, 4.0}, {2, 1200, 0, 0, 1.0},          {1, 1200, 0, 0, 1.0},
        {0, -600, -600, 0, 1.0},    {0, 0, 0, 0, 1.0},    {0, 600, 0, 600, 2.0},         {0, 600, 1800, 0, 2 * std::sqrt(2.0)},
        {0, 1200, 1800, 600, 4.0},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << ", bound " << c.bound << ", set " << c.set
                                        << ", depth " << c.depth);
        Globals g(0, nullptr);
        g.analyseur[0].transpositionMode = c.mode;
        g.parametres.resampleTargetRate = c.bound;
        if (c.depth > 0) {
            g.parametres.pitchModulation.minFreq = 5;
            g.parametres.pitchModulation.maxDepth = c.depth;
        }
        if (c.set != 0) {
            // The set transposition goes into BP_TRANSPOSITION, with BP_TRANSPOSITION_NC held at
            // 0.
            for (BPTypeE kind : {BP_TRANSPOSITION, BP_TRANSPOSITION_NC}) {
                g.breakPointDesc[kind].clear();
                g.breakPointDesc[kind].push_back(0.0, kind == BP_TRANSPOSITION ? c.set : 0.0);
            }
        }
        EXPECT_NEAR(g.stepShortening(), c.expected, 1e-12);
    }
}

} // namespace
