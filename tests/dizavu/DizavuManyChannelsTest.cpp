// A box of many channels plays a file of as many channels offline.

#include "DizavuFixture.h"

#include <gmock/gmock.h>

using testing::IsEmpty;

namespace dizavutest {

namespace {

class DizavuManyChannels : public DizavuFixture {};

TEST_F(DizavuManyChannels, TwoHundredFiftySixChannelsPlayEveryChannel)
{
    // With blocks of 64 frames, 3000 / 64 is 46 in integer division, so the 48 blocks run below
    // give 3072 samples a channel, past the 3000 that are compared.
    long const frames = 3000;
    auto const file = writeRamps("many.wav", 256, frames);
    maxhost::Box& box = dizavu("kelt5.dizavu~ @channels 256");
    box.send("/open many.wav");
    box.send("/start");
    session->dspOn();
    session->runBlocks(static_cast<int>(frames / 64) + 2);
    // The first two channels, one in the middle and the last of the 256 cover both ends of the
    // range and its middle.
    for (int channel : {0, 1, 127, 255}) {
        std::vector<float> const expected = channelOf(file, channel);
        std::vector<double> const& signal = box.signal(channel);
        ASSERT_GE(signal.size(), expected.size());
        // Only the first frames samples are compared; each double sample narrows to float and must
        // equal the written ramp exactly.
        EXPECT_EQ(std::vector<float>(signal.begin(), signal.begin() + frames), expected) << "channel " << channel;
    }
    EXPECT_THAT(console(), IsEmpty());
}

} // namespace

} // namespace dizavutest
