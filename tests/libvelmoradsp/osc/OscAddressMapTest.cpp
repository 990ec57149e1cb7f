#include "osc/OscAddressMap.h"

#include "AllocationCounter.h"
#include "OscTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

using kvx::OscAddressMap;
using kvx::String;

TEST(OscAddressMap, ParsesOnceAndHandsOutTheSameEntry)
{
    OscAddressMap map;
    kvx::OscAddress const& first = map["/dsp/mute"];
    EXPECT_EQ(&map[String("/dsp/mute")], &first);
    EXPECT_EQ(osc_test::tokensOf(first.GetTokens()), (std::vector<std::string>{"dsp", "mute"}));
    // Two texts are two entries even when they give the same address.
    EXPECT_NE(&map["/dsp/mute/"], &first);
    EXPECT_EQ(map["/dsp/mute/"], first);
    EXPECT_EQ(map.Size(), 2u);

    std::vector<std::string> keys;
    for (String const& key : map.GetKeys())
        keys.push_back(key.ToStdString());
    std::sort(keys.begin(), keys.end());
    EXPECT_EQ(keys, (std::vector<std::string>{"/dsp/mute", "/dsp/mute/"}));
}

TEST(OscAddressMap, AMalformedTextIsNotEntered)
{
    OscAddressMap map;
    EXPECT_EQ(osc_test::errorOf([&] { map["/a/*"]; }),
              "OSC format error: Character \"*\" not allowed in address pattern \"/a/*\"");
    EXPECT_EQ(map.Size(), 0u);
    map["/a"];
    map.Clear();
    EXPECT_EQ(map.Size(), 0u);
    EXPECT_EQ(map["/a"].GetText().ToStdString(), "/a");
}

// Processors look well-known addresses up on the audio thread, so a known key must be found
// without building a string, also when it is too long for a short-string buffer.
TEST(OscAddressMap, LookingUpAKnownAddressAllocatesNothing)
{
    OscAddressMap map;
    char const* const text = "/player/transport/position/milliseconds";
    kvx::OscAddress const& entered = map[text];

    testing_support::AllocationCounter counter;
    kvx::OscAddress const& found = map[text];
    EXPECT_EQ(counter.count(), 0);
    EXPECT_EQ(&found, &entered);
}
