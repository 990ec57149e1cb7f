#include "envelope/BarkBands.h"

#include <gtest/gtest.h>

namespace {

using grelm::sig_proc::BarkBands;

TEST(BarkBandsTest, BandsAt44100And2048)
{
    BarkBands<float> bands;
    int const binCount = static_cast<int>(2048 * std::min(0.5, 8000.0 / 44100.0));
    ASSERT_EQ(binCount, 371);
    bands.init(binCount, 44100.0f / 2048);
    auto const& b = bands.bands();
    struct Band {
        int first, last;
    };
    Band const leading[] = {{0, 4}, {5, 8}, {9, 13}, {14, 18}, {19, 23}};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(b[i].start, leading[i].first) << i;
        EXPECT_EQ(b[i].end, leading[i].last) << i;
    }
    // Edges 100 .. 7700 Hz give 21 bands; the last ends below bin 358, and
    // bins 358 .. 370 belong to none.
    ASSERT_EQ(b.size(), 21);
    EXPECT_EQ(b[20].end, 357);
    for (int i = 1; i < b.size(); ++i)
        EXPECT_EQ(b[i].start, b[i - 1].end + 1);
}

TEST(BarkBandsTest, WideBinsAndTheFirstBandLimit)
{
    struct Case {
        int binCount;
        float width;
        int firstEnd;
    };
    Case const cases[] = {
        {100, 150.0f, 0},  // 100/150 rounds to 1: bin 0 only
        {100, 250.0f, -1}, // rounds to 0: an empty first band
        {3, 10.0f, 2},     // edge bin 10 lies past three bins: limited to the spectrum
    };
    for (Case const& c : cases) {
        BarkBands<float> bands;
        bands.init(c.binCount, c.width);
        EXPECT_EQ(bands.bands()[0].start, 0);
        EXPECT_EQ(bands.bands()[0].end, c.firstEnd) << c.width;
        for (int i = 0; i < bands.bands().size(); ++i)
            EXPECT_LT(bands.bands()[i].end, c.binCount);
    }
    // The limited band reads only the three bins there are.
    BarkBands<float> small;
    small.init(3, 10.0f);
    grelm::Container::GrelmVector<float> x(3, 2.0f);
    auto const& e = small.getCritBandEner(x);
    ASSERT_EQ(e.size(), 1);
    EXPECT_EQ(e[0], 12.0f);
}

TEST(BarkBandsTest, EnergyOfOneBinLandsInOneBand)
{
    BarkBands<float> bands;
    bands.init(371, 44100.0f / 2048);
    grelm::Container::GrelmVector<float> x(1025, 0.0f);
    x[100] = 3.0f;
    auto const& e = bands.getCritBandEner(x);
    ASSERT_EQ(e.size(), 21);
    int hits = 0;
    for (int b = 0; b < e.size(); ++b)
        if (e[b] != 0) {
            ++hits;
            EXPECT_EQ(e[b], 9.0f);
            EXPECT_LE(bands.bands()[b].start, 100);
            EXPECT_GE(bands.bands()[b].end, 100);
        }
    EXPECT_EQ(hits, 1);
    // Bins in no band count nowhere.
    x[100] = 0;
    x[360] = 5;
    for (float v : bands.getCritBandEner(x))
        EXPECT_EQ(v, 0.0f);
}

} // namespace
