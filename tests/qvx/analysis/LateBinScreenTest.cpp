#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "analysis/LateBinScreen.h"
#include "analysis/RegionSums.h"

namespace {

// Whether a region is late as the detection decides it from its exact sums.
bool late(std::vector<float> const& amp, std::vector<float> const& time, int s, int e, float direction, float line)
{
    RegionSums const sums = RegionSums::over(amp.data(), time.data(), time.data(), static_cast<int>(amp.size()), s, e);
    double const m = (s != e && sums.power > 0.0) ? sums.time / sums.power : 0.0;
    return direction * m > line;
}

// The screen passes over no late region, also where every bin's time term
// lies within a few roundings of the line: for each direction, regions of
// one to forty bins whose bins lie just below, on or just above the line,
// some below the floor, at many scales of power.
TEST(LateBinScreenTest, NoLateRegionGoesUnmarked)
{
    std::mt19937 random(11);
    std::uniform_int_distribution<int> ulps(-40, 40), length(1, 40), scale(-18, 18);
    std::uniform_real_distribution<float> level(0.0f, 1.0f);
    float const line = 231.7f;
    LateBinScreen screen;
    int unmarked = 0, lateFound = 0;
    for (float direction : {1.0f, -1.0f}) {
        for (int trial = 0; trial < 4000; ++trial) {
            int const n = length(random);
            std::vector<float> amp(n), time(n);
            for (int i = 0; i < n; ++i) {
                amp[i] = i % 9 == 4 ? 1e-4f : level(random) * std::ldexp(1.0f, scale(random));
                float const onLine = direction * line * (amp[i] * amp[i]);
                time[i] = onLine * (1.0f + static_cast<float>(ulps(random)) * 0x1p-24f);
            }
            screen.reserve(n);
            screen.mark(amp.data(), time.data(), n, direction, line);
            bool const isLate = late(amp, time, 0, n, direction, line);
            lateFound += isLate;
            if (!screen.anyIn(0, n)) {
                ++unmarked;
                EXPECT_FALSE(isLate) << "trial " << trial << " direction " << direction;
            }
        }
    }
    // Both outcomes occur, so the cases lie on both sides of the line.
    EXPECT_GT(unmarked, 100);
    EXPECT_GT(lateFound, 100);
}

// A bin well past the line marks the regions that hold it and no other; a
// bin at or below the floor, an early bin and a bin past the marked count
// mark nothing; an infinite or undefined time term is marked.
TEST(LateBinScreenTest, MarksTheRegionsHoldingALateBin)
{
    int const n = 200;
    std::vector<float> amp(n, 1.0f), time(n, 0.0f);
    time[70] = 900.0f;
    time[150] = -900.0f;
    amp[20] = 1e-4f;
    time[20] = 900.0f;
    time[130] = std::numeric_limits<float>::infinity();
    time[131] = std::nanf("");
    time[199] = 900.0f;
    LateBinScreen screen;
    screen.reserve(n);
    screen.mark(amp.data(), time.data(), n - 1, 1.0f, 100.0f);
    struct Case {
        int s, e;
        bool marked;
    } const cases[] = {
        {70, 71, true},   {60, 140, true},   {0, 70, false},  {71, 129, false}, {10, 30, false},
        {129, 131, true}, {131, 132, true},  {140, 199, false}, {198, 200, false}, {71, 70, false},
        {64, 128, true},  {63, 64, false},   {0, 200, true},
    };
    for (Case const& c : cases)
        EXPECT_EQ(screen.anyIn(c.s, c.e), c.marked) << "[" << c.s << ", " << c.e << ")";
    screen.mark(amp.data(), time.data(), n, -1.0f, 100.0f);
    EXPECT_TRUE(screen.anyIn(150, 151)) << "read backwards, the early bin is the late one";
    EXPECT_FALSE(screen.anyIn(70, 71));
}

// A line at or below 0, or too small for the rounding margin, leaves every
// region, even an empty one, to the exact sums: a region without energy has
// mean time 0, which lies past a negative line.
TEST(LateBinScreenTest, ALineNotAbove0MarksEveryRegion)
{
    std::vector<float> amp(8, 1.0f), time(8, -5.0f);
    LateBinScreen screen;
    screen.reserve(8);
    for (float line : {0.0f, -3.0f, 1e-30f, std::nanf("")}) {
        screen.mark(amp.data(), time.data(), 8, 1.0f, line);
        EXPECT_TRUE(screen.anyIn(2, 5)) << line;
        EXPECT_TRUE(screen.anyIn(3, 3)) << line;
    }
}

} // namespace
