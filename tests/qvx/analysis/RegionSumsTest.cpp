#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "analysis/RegionSums.h"

namespace {

// Every region gives, bit for bit, the sums of a plain loop over its bins in
// rising order that adds the bins above the floor and +0 for the others:
// regions inside the bins with terms, empty ones and ones that run
// backwards, and ones that reach past the bins with terms, whose bins there
// hold NaN that any sum they entered would show.
TEST(RegionSumsTest, SumsEqualThoseOfAPlainLoopOverTheCountedBins)
{
    struct Case {
        char const* name;
        int s, e;
    } const cases[] = {
        {"one bin", 3, 4}, {"several", 0, 9}, {"empty", 5, 5}, {"backwards", 8, 4}, {"past the terms", 20, 32},
    };
    int const bins = 32, count = 25;
    std::mt19937 random(7);
    std::uniform_real_distribution<float> value(-1.0f, 1.0f);
    std::vector<float> amp(bins), time(bins), spread(bins);
    for (int j = 0; j < bins; ++j) {
        // Magnitudes far apart, so that the order of the additions shows;
        // every fourth bin lies at or below the floor.
        amp[j] = j % 4 == 1 ? 1e-4f : value(random) * std::pow(10.0f, static_cast<float>(j % 7 - 3));
        time[j] = j % 5 == 0 ? -0.0f : value(random);
        spread[j] = value(random) * 1e7f;
    }
    for (int j = count; j < bins; ++j)
        amp[j] = time[j] = spread[j] = std::nanf("");
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        double power = 0.0, t = 0.0, d = 0.0;
        for (int j = c.s; j < std::min(c.e, count); ++j) {
            float const p = amp[j] * amp[j];
            bool const counted = p > RegionSums::kPowerFloor;
            power += counted ? p : 0.0f;
            t += counted ? time[j] : 0.0f;
            d += counted ? spread[j] / p : 0.0f;
        }
        RegionSums const sums = RegionSums::over(amp.data(), time.data(), spread.data(), count, c.s, c.e);
        EXPECT_EQ(sums.power, power);
        EXPECT_EQ(sums.time, t);
        EXPECT_EQ(sums.spread, d);
        for (double sum : {sums.power, sums.time, sums.spread})
            EXPECT_FALSE(std::signbit(sum) && sum == 0.0) << "a sum of nothing is +0";
    }
}

} // namespace
