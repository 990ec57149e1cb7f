#include "FeedHistory.h"

#include <gtest/gtest.h>

namespace {

using maxqvx::FeedHistory;

int32_t at(const FeedHistory& h, double index)
{
    FeedHistory::Frame f {-7, false};
    EXPECT_TRUE(h.frameAt(index, f)) << index;
    return f.position;
}

// Spans of buffer frames map an input index to its frame, across a loop's
// wrap and a silence, which stands for the position where it was fed.
TEST(FeedHistoryTest, MapsEachInputFrameToTheBufferFrameItCameFrom)
{
    FeedHistory h;
    FeedHistory::Frame f;
    EXPECT_FALSE(h.frameAt(0, f));
    h.fed(1000, 64);
    h.fed(1064, 36); // continues the span
    h.fed(200, 50);  // a loop back to 200
    h.fedSilence(250, 30);
    h.fedSilence(250, 10);
    EXPECT_EQ(h.fedFrames(), 190);
    struct Case {
        double index;
        int32_t position;
        bool silent;
    };
    const Case cases[] = {{-40, 1000, false}, {0, 1000, false},  {63.9, 1063, false}, {99, 1099, false},
                          {100, 200, false},  {149.5, 249, false}, {150, 250, true},   {189, 250, true}};
    for (const Case& c : cases) {
        EXPECT_EQ(at(h, c.index), c.position) << c.index;
        EXPECT_TRUE(h.frameAt(c.index, f));
        EXPECT_EQ(f.silent, c.silent) << c.index;
    }
    h.restart();
    EXPECT_EQ(h.fedFrames(), 0);
    EXPECT_FALSE(h.frameAt(0, f));
}

// A full ring forgets its oldest spans: an index older than what is kept
// maps to the oldest frame kept, never to a later one.
TEST(FeedHistoryTest, AnIndexOlderThanTheRingMapsToItsOldestSpan)
{
    FeedHistory h;
    for (int i = 0; i < 2000; ++i)
        h.fed(i % 2 == 0 ? 0 : 5000, 1);
    int32_t const oldest = at(h, 0);
    EXPECT_TRUE(oldest == 0 || oldest == 5000);
    EXPECT_EQ(at(h, 1999), 5000);
    EXPECT_EQ(at(h, 1998), 0);
}

} // namespace
