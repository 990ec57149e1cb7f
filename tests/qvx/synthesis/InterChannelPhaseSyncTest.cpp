#include "synthesis/InterChannelPhaseSync.h"

#include <gtest/gtest.h>

// The aligned bins reach the limit frequency's nearest bin, capped at
// Nyquist; the stage is off without a limit, on other than two channels,
// and where the analysis synchronises the channels itself.
TEST(InterChannelPhaseSyncTest, AlignedBinsFollowTheLimitAndTheRun)
{
    struct Case {
        double maxFrequency;
        int channels;
        bool analysisSynchronises;
        int bins;
    } const cases[] = {
        {1500.0, 2, false, 36}, // 1024 x 1500 / 44100 = 34.8
        {30000.0, 2, false, 513},
        {1.0, 2, false, 1},
        {0.0, 2, false, 0},
        {1500.0, 1, false, 0},
        {1500.0, 3, false, 0},
        {1500.0, 2, true, 0},
    };
    for (Case const& c : cases) {
        InterChannelPhaseSync sync;
        InterChannelPhaseSync::Params params;
        params.maxFrequency = c.maxFrequency;
        sync.setParams(params);
        sync.setup(1024, 44100.0, c.channels, c.analysisSynchronises);
        EXPECT_EQ(sync.bins(), c.bins) << c.maxFrequency << " Hz, " << c.channels << " channels";
    }
}
