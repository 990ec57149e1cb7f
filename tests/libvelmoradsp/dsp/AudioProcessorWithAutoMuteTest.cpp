/*
 * Tests AudioProcessorWithAutoMute, which adds host connection flags and a per-inlet silence
 * detector to the base processor. SetInletsAndOutletsStatus takes one count per inlet and then per
 * outlet, or one shared count each, and stores them as connected flags. Outlets found unconnected
 * get zeros without Process running. While auto-mute is on, an inlet whose samples are all exactly
 * zero for the attack time is marked inactive, with that time measured in frames at the current
 * rate. Any other block makes the inlet active again. With auto-mute off, activity simply follows
 * the inlet connections.
 */
#include "DspTestProcessor.h"

#include "dsp/AudioProcessorWithAutoMute.h"

#include <gtest/gtest.h>

#include <limits>

using dsp_testing::HostBlock;
using kvx::AudioProcessorWithAutoMute;
using Processor = dsp_testing::TestProcessor<AudioProcessorWithAutoMute>;
using Seconds = AudioProcessorWithAutoMute::Seconds;

namespace {

// Copies the flags into a std::vector so gtest can compare them with an expected list.
std::vector<short> flags(kvx::Vector<short> const& v)
{
    return {v.begin(), v.end()};
}

// Runs blocks of one value on every input of a processor with one output.
void runBlocks(Processor& p, int count, double value, unsigned int frames = 512)
{
    // The same input block is passed each time, so every block carries the one value.
    HostBlock in(p.GetNumInputs(), frames, true, value);
    HostBlock out(1, frames, true);
    for (int i = 0; i < count; ++i)
        p.Perform(out.data(), 1, in.constData(), p.GetNumInputs(), frames);
}

} // namespace

TEST(AudioProcessorWithAutoMute, HostConnectionCountsSetTheFlags)
{
    struct Case {
        unsigned int inputs, outputs;
        std::vector<short> counts;
        bool sharedCord;
        std::vector<short> inlets, outlets;
    };
    // A count above one is stored as 1. With a shared cord, one count serves all inlets and the
    // next one all outlets: in {0, 1, 5, 5} the inlets take 0, the outlets take 1, and the 5s are
    // never read.
    Case const cases[] = {
        {0, 3, {0, 2, 0}, false, {}, {0, 1, 0}},
        // Without inlets only the first count is read.
        {0, 3, {1, 0}, true, {}, {1, 1, 1}},
        {2, 2, {0, 1, 5, 5}, true, {0, 0}, {1, 1}},
        {2, 1, {3, 0, 1}, false, {1, 0}, {1}},
    };
    for (auto const& c : cases) {
        Processor p(c.inputs, c.outputs);
        // Until the host reports counts, outlets count as connected.
        EXPECT_TRUE(p.atLeastOneOutletConnected());
        p.SetInletsAndOutletsStatus(c.counts.data(), c.sharedCord);
        auto const& status = p.GetInletsActivity();
        EXPECT_EQ(flags(status.GetInletsConnections()), c.inlets);
        EXPECT_EQ(flags(status.GetOutletsConnections()), c.outlets);
        for (unsigned int j = 0; j < c.outputs; ++j)
            EXPECT_EQ(p.IsOutletConnected(j), c.outlets[j] == 1);
    }
    Processor p(2, 2);
    // Inlet 0 and outlet 1 are connected, but no index has both its inlet and its outlet
    // connected, and both channels read as unconnected.
    short const counts[] = {1, 0, 0, 1};
    p.SetInletsAndOutletsStatus(counts, false);
    EXPECT_FALSE(p.isChannelConnected(0));
    EXPECT_FALSE(p.isChannelConnected(1));
}

TEST(AudioProcessorWithAutoMute, UnconnectedOutletsGetZerosWithoutProcessing)
{
    for (bool muted : {false, true}) {
        Processor p(0, 3);
        short const none[] = {0, 0, 0};
        p.SetInletsAndOutletsStatus(none, false);
        p.SetMutedForTest(muted);
        HostBlock out(3, 64, false, 99.0);
        // Muted or not, the all-unconnected case is answered with zeros before any processing.
        p.Perform(out.data(), 3, nullptr, 0, 64);
        EXPECT_EQ(p.numProcessed, 0);
        for (unsigned int c = 0; c < 3; ++c)
            EXPECT_EQ(out[c][63], 0.0);
    }
    // Without outputs there is nothing to be unconnected: it processes.
    Processor sink(1, 0);
    HostBlock in(1, 64, true, 1.0);
    sink.Perform(nullptr, 0, in.constData(), 1, 64);
    EXPECT_EQ(sink.numProcessed, 1);
}

TEST(AudioProcessorWithAutoMute, SilentInputTurnsInactiveAfterTheAttack)
{
    Processor p(1, 1);
    p.SetAutoMuteThreshold(Seconds(1.0));
    // 86 × 512 = 44032 frames fall short of 44100; 87 × 512 reach it.
    runBlocks(p, 86, 0.0);
    EXPECT_TRUE(p.isInletActive(0));
    // -0.0 compares equal to zero, so this 87th block still counts as silence and crosses the
    // 44100-frame threshold.
    runBlocks(p, 1, -0.0);
    EXPECT_FALSE(p.isInletActive(0));
    runBlocks(p, 1000, 0.0);
    EXPECT_FALSE(p.isInletActive(0));
    // Any nonzero sample, even one as small as 1e-30, makes the inlet active again.
    runBlocks(p, 1, 1e-30);
    EXPECT_TRUE(p.isInletActive(0));
    // The counter started again from the sound.
    runBlocks(p, 86, 0.0);
    EXPECT_TRUE(p.isInletActive(0));
    // The detector only watches: processing went on all along.
    EXPECT_EQ(p.numProcessed, 86 + 1 + 1000 + 1 + 86);
}

TEST(AudioProcessorWithAutoMute, OnlyCertainSilenceCounts)
{
    Processor p(1, 1);
    p.SetAutoMuteThreshold(Seconds(1.0));
    runBlocks(p, 87, 0.0);
    ASSERT_FALSE(p.isInletActive(0));
    // NaN does not compare equal to zero, so this block is not silent.
    runBlocks(p, 1, std::numeric_limits<double>::quiet_NaN());
    EXPECT_TRUE(p.isInletActive(0));

    runBlocks(p, 87, 0.0);
    ASSERT_FALSE(p.isInletActive(0));
    // A block without frames is not known to be silent.
    runBlocks(p, 1, 0.0, 0);
    EXPECT_TRUE(p.isInletActive(0));
}

TEST(AudioProcessorWithAutoMute, TheAttackFollowsTheSampleRate)
{
    Processor p(1, 1);
    p.Configure(48000, 512, true);
    p.SetAutoMuteThreshold(Seconds(1.0));
    // 93 × 512 = 47616 < 48000 ≤ 94 × 512.
    runBlocks(p, 93, 0.0);
    EXPECT_TRUE(p.isInletActive(0));
    runBlocks(p, 1, 0.0);
    EXPECT_FALSE(p.isInletActive(0));
    // The attack in frames is seconds times rate: 1.0 × 48000.
    EXPECT_EQ(p.GetInletsActivity().GetThresholdInFrames(), 48000u);
}

TEST(AudioProcessorWithAutoMute, ThresholdSwitchesAutoMuteByItsSign)
{
    struct Case {
        double seconds;
        bool enabled;
        double attack;
    };
    // Positive times turn auto-mute on and are clamped to 1..500 s. Zero, negative and NaN times
    // turn it off and leave the 20 s default attack.
    Case const cases[] = {
        {0.5, true, 1.0},
        {1000, true, 500.0},
        {5, true, 5.0},
        {0, false, 20.0},
        {-3, false, 20.0},
        {std::numeric_limits<double>::quiet_NaN(), false, 20.0},
    };
    for (auto const& c : cases) {
        Processor p(1, 1);
        p.SetAutoMuteThreshold(Seconds(c.seconds));
        EXPECT_EQ(p.IsAutoMuteEnabled(), c.enabled) << c.seconds;
        EXPECT_EQ(p.GetAutoMuteThreshold().count(), c.attack) << c.seconds;
    }
    Processor p(1, 1);
    // The default 20 s attack at 44100 Hz is 882000 frames, computed even while auto-mute is off.
    EXPECT_EQ(p.GetInletsActivity().GetThresholdInFrames(), 882000u);
    p.EnableAutoMute(true);
    EXPECT_TRUE(p.IsAutoMuteEnabled());
    EXPECT_EQ(p.GetAutoMuteThreshold().count(), 20.0);
}

TEST(AudioProcessorWithAutoMute, ActivityMirrorsConnectionsWhileDisabledOrUnconnected)
{
    Processor p(2, 1);
    short const counts[] = {1, 0, 1};
    p.SetInletsAndOutletsStatus(counts, false);
    // With auto-mute off, activity copies the inlet flags whatever the signal.
    runBlocks(p, 1, 0.5);
    EXPECT_TRUE(p.isInletActive(0));
    EXPECT_FALSE(p.isInletActive(1));

    // Enabled, an unconnected inlet stays inactive even with sound.
    p.EnableAutoMute(true);
    runBlocks(p, 1, 0.5);
    EXPECT_TRUE(p.isInletActive(0));
    EXPECT_FALSE(p.isInletActive(1));
    EXPECT_EQ(p.GetInletsActivity().GetNumActiveInlets(), 1u);
}

TEST(AudioProcessorWithAutoMute, ResizingInletsMarksThemAllConnectedAndActive)
{
    Processor p(2, 2);
    short const counts[] = {0, 0, 1, 0};
    p.SetInletsAndOutletsStatus(counts, false);
    runBlocks(p, 1, 0.0);
    // Both inlets were unconnected before the resize, and growing to three resets every inlet, old
    // ones included, to connected and active.
    p.setNumInputs(3);
    EXPECT_EQ(flags(p.GetInletsActivity().GetInletsConnections()), (std::vector<short>{1, 1, 1}));
    EXPECT_EQ(p.GetInletsActivity().GetNumActiveInlets(), 3u);
    p.setNumOutputs(4);
    EXPECT_EQ(flags(p.GetInletsActivity().GetOutletsConnections()), (std::vector<short>{1, 1, 1, 1}));
}
