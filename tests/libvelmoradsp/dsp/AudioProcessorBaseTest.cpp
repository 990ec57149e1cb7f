/*
 * Checks the behaviour AudioProcessorBase gives every processor, using a test processor that
 * records its hook calls in hooks and counts Process calls in numProcessed. When it processes,
 * that processor writes each input channel plus the channel index plus one. Each test builds a
 * fresh processor and drives it through Configure, the setters or Perform, then compares the
 * outputs, hooks, descriptions or latency. Perform is the host entry point: it converts the host's
 * channels into internal buffers, then processes, bypasses or silences according to the muted and
 * bypassed flags. Allocation counting checks that blocks of a steady size reuse their buffers.
 */
#include "AllocationCounter.h"
#include "DspTestProcessor.h"
#include "ThrownMessage.h"
#include "LogCapture.h"

#include "dsp/AudioProcessorBase.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using dsp_testing::HostBlock;
using kvx::AudioProcessorBase;
using kvx::PatchCordType;
using Processor = dsp_testing::TestProcessor<AudioProcessorBase>;

namespace {

using Hooks = std::vector<std::string>;

// Counts LatencyChanged calls so the listener test can tell how often each registered listener was
// reached.
class CountingListener : public AudioProcessorBase::LatencyListener {
public:
    void LatencyChanged(AudioProcessorBase const&) override { ++calls; }
    int calls = 0;
};

} // namespace

TEST(AudioProcessorBase, RefusesMoreThan65536ChannelsInputsFirst)
{
    LogCapture log;
    // 65536 channels on both sides is the largest size accepted.
    EXPECT_NO_THROW(Processor(65536, 65536));
    EXPECT_EQ(testing_support::thrownMessage([] { Processor(65537, 1); }),
              "too many input channels : 65537. the maximum number of input channels is 65536.");
    EXPECT_EQ(testing_support::thrownMessage([] { Processor(1, 65537); }),
              "too many output channels : 65537. the maximum number of output channels is 65536.");
    // With both counts over the limit the input message is the one thrown, so inputs are checked
    // before outputs.
    EXPECT_EQ(testing_support::thrownMessage([] { Processor(70000, 70000); }),
              "too many input channels : 70000. the maximum number of input channels is 65536.");
    std::string const logged = log.text();
    // Each refusal is also written to the log with where it was raised, and the input and output
    // checks log different origins.
    EXPECT_NE(logged.find("Exception occurred in [KvxAudioProcessorBase:61]"), std::string::npos) << logged;
    EXPECT_NE(logged.find("Exception occurred in [KvxAudioProcessorBase:68]"), std::string::npos) << logged;
}

TEST(AudioProcessorBase, ConfigureCallsTheHooksOnlyWhenSomethingChangesOrIsForced)
{
    struct Case {
        double rate;
        unsigned int blockSize;
        bool force;
        Hooks expected;
    };
    double const nan = std::numeric_limits<double>::quiet_NaN();
    // A fresh processor holds 44100 Hz and 512 frames. The clearState decision compares the raw
    // arguments with the stored values, while each setter only fires when its substituted value
    // differs. So 0 and NaN clear the state without touching the rate or block size, and a forced
    // -1 Hz falls back to 44100.
    Case const cases[] = {
        {44100, 512, false, {}},
        {44100, 512, true, {"setSamplerate 44100", "setMaxBlockSize 512", "clearState"}},
        // 0 differs from the stored values; their substitutes do not.
        {0, 0, false, {"clearState"}},
        {nan, 512, false, {"clearState"}},
        {48000, 64, false, {"setSamplerate 48000", "setMaxBlockSize 64", "clearState"}},
        {-1, 512, true, {"setSamplerate 44100", "setMaxBlockSize 512", "clearState"}},
    };
    for (auto const& c : cases) {
        Processor p(0, 3);
        p.Configure(c.rate, c.blockSize, c.force);
        EXPECT_EQ(p.hooks, c.expected) << c.rate << " Hz, " << c.blockSize << ", force " << c.force;
    }
}

TEST(AudioProcessorBase, SampleRateIsClampedAndTheHookRunsForEveryRequestThatDiffers)
{
    Processor p(0, 1);
    // 1000 Hz is raised to the 8000 Hz floor, and requests above 384000 Hz are lowered to it.
    p.SetSamplerate(1000, false);
    EXPECT_EQ(p.GetSamplerate(), 8000);
    p.SetSamplerate(500000, false);
    // The hook compares the request, not the clamped result, with the stored rate, so a repeated
    // 500000 fires again.
    p.SetSamplerate(500000, false);
    EXPECT_EQ(p.GetSamplerate(), 384000);
    EXPECT_EQ(p.hooks, (Hooks{"setSamplerate 8000", "setSamplerate 384000", "setSamplerate 384000"}));

    p.hooks.clear();
    p.SetSamplerate(384000, false);
    // NaN is ignored outright: the rate stays and no hook runs, even when forced.
    p.SetSamplerate(std::numeric_limits<double>::quiet_NaN(), true);
    EXPECT_EQ(p.GetSamplerate(), 384000);
    EXPECT_TRUE(p.hooks.empty());

    // SetMaxBlockSize keeps 0 as given, unlike Configure, and its hook runs because 0 differs from
    // 512.
    p.SetMaxBlockSize(0, false);
    EXPECT_EQ(p.GetMaxBlockSize(), 0u);
    EXPECT_EQ(p.hooks, (Hooks{"setMaxBlockSize 0"}));
}

TEST(AudioProcessorBase, HostChannelCountsThatDifferAreAbsorbed)
{
    for (bool backToBack : {true, false}) {
        SCOPED_TRACE(backToBack ? "channels back to back" : "channels apart");
        Processor p(2, 3);
        HostBlock in(1, 8, backToBack, 0.5);
        HostBlock out(4, 8, backToBack, 99.0);
        // The host passes one input and four outputs to a processor with two inputs and three
        // outputs.
        p.Perform(out.data(), 4, in.constData(), 1, 8);
        for (unsigned int s = 0; s < 8; ++s) {
            // Input 0 at 0.5 plus index 0 plus one gives 1.5; output 2 has no input at all and
            // gives 0 + 2 + 1 = 3.
            EXPECT_EQ(out[0][s], 1.5);
            // The input the host did not give is silent inside the processor.
            EXPECT_EQ(out[1][s], 2.0);
            EXPECT_EQ(out[2][s], 3.0);
            // The host's fourth channel has no processor output behind it and is zeroed.
            EXPECT_EQ(out[3][s], 0.0);
        }

        // Only as many channels as the host has are written back.
        HostBlock fewer(2, 8, backToBack, 99.0);
        p.Perform(fewer.data(), 2, in.constData(), 1, 8);
        EXPECT_EQ(fewer[1][7], 2.0);
        // Laid apart, each host channel has room past the block, and index 8 must keep its fill
        // value.
        if (!backToBack) {
            EXPECT_EQ(fewer[1][8], 99.0);
        }
    }
}

TEST(AudioProcessorBase, InputsAreConvertedInOrderWhateverTheirLayout)
{
    for (bool backToBack : {true, false}) {
        Processor p(3, 3);
        HostBlock in(3, 4, backToBack);
        // Every channel and sample gets its own value, so a swapped or shifted channel shows:
        // channel 2, sample 3 holds 23 and must come back as 23 + 2 + 1 = 26.
        for (unsigned int c = 0; c < 3; ++c)
            for (unsigned int s = 0; s < 4; ++s)
                in[c][s] = 10.0 * c + s;
        HostBlock out(3, 4, backToBack);
        p.Perform(out.data(), 3, in.constData(), 3, 4);
        for (unsigned int c = 0; c < 3; ++c)
            for (unsigned int s = 0; s < 4; ++s)
                EXPECT_EQ(out[c][s], 10.0 * c + s + c + 1) << c << ", " << s;
    }
}

TEST(AudioProcessorBase, MuteAndBypassReplaceProcessing)
{
    Processor p(2, 1);
    HostBlock in(2, 16, false, 0.25);
    HostBlock out(1, 16, false, 99.0);

    p.Perform(out.data(), 1, in.constData(), 2, 16);
    EXPECT_EQ(p.numProcessed, 1);
    EXPECT_EQ(out[0][0], 1.25);

    // Bypassed, Process is skipped and output 0 copies input 0 unchanged.
    p.SetBypassedForTest(true);
    p.Perform(out.data(), 1, in.constData(), 2, 16);
    EXPECT_EQ(p.numProcessed, 1);
    EXPECT_EQ(out[0][15], 0.25);

    // Bypass is still set, yet muting wins and the output is silence.
    p.SetMutedForTest(true);
    p.Perform(out.data(), 1, in.constData(), 2, 16);
    EXPECT_EQ(p.numProcessed, 1);
    EXPECT_EQ(out[0][15], 0.0);
}

TEST(AudioProcessorBase, BypassWithoutInputsIsSilence)
{
    Processor p(0, 3);
    p.SetBypassedForTest(true);
    HostBlock out(3, 16, true, 99.0);
    // No host inputs at all: bypass has nothing to copy and fills every output with zeros.
    p.Perform(out.data(), 3, nullptr, 0, 16);
    for (unsigned int c = 0; c < 3; ++c)
        EXPECT_EQ(out[c][15], 0.0);
    EXPECT_EQ(p.numProcessed, 0);
}

TEST(AudioProcessorBase, BypassCopiesMatchingChannelsAndSilencesTheRest)
{
    // Owned buffers take the one-block path, scattered views the per-channel one.
    Processor p(2, 3);
    kvx::AudioBuffer<double> in(2, 5);
    for (unsigned int c = 0; c < 2; ++c)
        for (unsigned int s = 0; s < 5; ++s)
            in.GetWritePointer(c)[s] = c + 0.1 * s;
    kvx::AudioBuffer<double> owned(3, 5);
    // Filling 15 values through channel 0's pointer relies on the owned buffer storing its three
    // channels of five frames one after another.
    std::fill_n(owned.GetWritePointer(0), 15, 7.0);
    p.Bypass(owned, in);

    std::vector<float> channels[3] = {std::vector<float>(9, 7.f), std::vector<float>(9, 7.f), std::vector<float>(9, 7.f)};
    kvx::AudioBuffer<float> floatIn(2, 5);
    for (unsigned int c = 0; c < 2; ++c)
        for (unsigned int s = 0; s < 5; ++s)
            floatIn.GetWritePointer(c)[s] = static_cast<float>(c + 0.1 * s);
    kvx::AudioBufferReference<float> scattered;
    scattered.Resize(3, 5);
    for (unsigned int c = 0; c < 3; ++c)
        scattered.SetChannelPointer(c, channels[2 - c].data());
    p.Bypass(scattered, floatIn);

    for (unsigned int s = 0; s < 5; ++s) {
        EXPECT_EQ(owned.GetReadPointer(0)[s], 0.1 * s);
        EXPECT_EQ(owned.GetReadPointer(1)[s], 1 + 0.1 * s);
        EXPECT_EQ(owned.GetReadPointer(2)[s], 0.0);
        EXPECT_EQ(scattered.GetReadPointer(0)[s], static_cast<float>(0.1 * s));
        EXPECT_EQ(scattered.GetReadPointer(1)[s], static_cast<float>(1 + 0.1 * s));
        EXPECT_EQ(scattered.GetReadPointer(2)[s], 0.0f);
    }
    // channels[2] backs view channel 0, and element 5 is the first one past the five-frame block.
    EXPECT_EQ(channels[2][5], 7.f) << "written past the block";

    // Writing into a buffer known to be silent clears that mark.
    kvx::AudioBuffer<double> silent(3, 5);
    silent.Zero();
    p.Bypass(silent, in);
    // Bypass wrote input 1 into channel 1, so the buffer can no longer be marked as cleared.
    EXPECT_FALSE(silent.IsCleared());
    EXPECT_EQ(silent.GetReadPointer(1)[0], 1.0);
}

TEST(AudioProcessorBase, DescriptionsNameChannelsAndTheDumpOutlet)
{
    struct Case {
        bool outlet;
        int index;
        PatchCordType type;
        char const* expected;
    };
    auto const perChannel = PatchCordType::oneCordPerChannel;
    auto const multichannel = PatchCordType::multichannelCord;
    // Indices outside the channels, such as -1 or the one just past the last outlet, and an
    // unknown cord type such as 7 all describe the dump outlet. The word channel stays singular
    // for 0 and 1.
    Case const cases[] = {
        {true, 0, perChannel, "output #1"},       {true, 2, perChannel, "output #3"},
        {true, 3, perChannel, "dumpout"},         {true, -1, perChannel, "dumpout"},
        {true, 0, multichannel, "output (3 channels)"}, {true, 1, multichannel, "dumpout"},
        {true, 0, PatchCordType(7), "dumpout"},   {false, 0, perChannel, ""},
        {false, 0, multichannel, "input (0 channel)"},
    };
    Processor p(0, 3);
    for (auto const& c : cases) {
        kvx::String const text = c.outlet ? p.GetOutletDescription(c.index, c.type) : p.GetInletDescription(c.index, c.type);
        EXPECT_EQ(text, kvx::String(c.expected)) << c.index;
    }
    EXPECT_EQ(Processor(1, 0).GetInletDescription(0, multichannel), kvx::String("input (1 channel)"));
}

TEST(AudioProcessorBase, LatencyIsZeroWhileMutedOrBypassed)
{
    Processor p(0, 1);
    p.latency = 512;
    EXPECT_EQ(p.GetLatencyInSamples(), 512u);
    p.SetMutedForTest(true);
    // Latency reads 0 while muted or bypassed, even though 512 is still stored.
    EXPECT_EQ(p.GetLatencyInSamples(), 0u);
    p.SetMutedForTest(false);
    p.SetBypassedForTest(true);
    EXPECT_EQ(p.GetLatencyInSamples(), 0u);
}

TEST(AudioProcessorBase, ListenersAreRegisteredOnce)
{
    Processor p(0, 1);
    CountingListener a, b;
    p.AddLatencyListener(&a);
    p.AddLatencyListener(&a);
    p.AddLatencyListener(&b);
    // Adding a listener twice keeps a single registration and nullptr is ignored, so each listener
    // hears one notification.
    p.AddLatencyListener(nullptr);
    p.notifyLatencyListeners();
    EXPECT_EQ(a.calls, 1);
    EXPECT_EQ(b.calls, 1);
    p.RemoveLatencyListener(&a);
    // Removing a listener that is already gone, or nullptr, changes nothing, and b stays
    // registered.
    p.RemoveLatencyListener(&a);
    p.RemoveLatencyListener(nullptr);
    p.notifyLatencyListeners();
    EXPECT_EQ(a.calls, 1);
    EXPECT_EQ(b.calls, 2);
}

TEST(AudioProcessorBase, ProcessRunsWithDenormalsFlushed)
{
    struct Probe : Processor {
        using Processor::Processor;
        void Process(kvx::AudioBufferBase<float>& out, kvx::AudioBufferBase<float> const&) override
        {
            // volatile forces the product to be computed at run time, inside Perform. Half of the
            // smallest normal float is subnormal, so it only comes out as 0 if denormals are
            // flushed.
            volatile float smallest = std::numeric_limits<float>::min();
            volatile float half = 0.5f;
            out.GetWritePointer(0)[0] = smallest * half;
        }
    };
    Probe p(0, 1);
    HostBlock out(1, 1, true, 99.0);
    // Perform accepts nullptr inputs when the input count is 0.
    p.Perform(out.data(), 1, nullptr, 0, 1);
    EXPECT_EQ(out[0][0], 0.0);
}

TEST(AudioProcessorBase, BlocksOfAStableSizeAllocateNothing)
{
    Processor p(2, 3);
    HostBlock in(2, 64, false, 0.5);
    HostBlock out(3, 64, true);
    {
        // The first block sizes the conversion buffers: the counter sees it.
        testing_support::AllocationCounter allocations;
        p.Perform(out.data(), 3, in.constData(), 2, 64);
        EXPECT_GT(allocations.count(), 0);
    }
    // State 0 processes, 1 bypasses and 2 mutes, and each path must reuse what the first block
    // allocated.
    for (int state = 0; state < 3; ++state) {
        p.SetBypassedForTest(state == 1);
        p.SetMutedForTest(state == 2);
        testing_support::AllocationCounter allocations;
        for (int block = 0; block < 100; ++block)
            p.Perform(out.data(), 3, in.constData(), 2, 64);
        EXPECT_EQ(allocations.count(), 0) << "state " << state;
    }
    // A shorter block reuses the memory of the longer one.
    testing_support::AllocationCounter allocations;
    p.Perform(out.data(), 3, in.constData(), 2, 32);
    EXPECT_EQ(allocations.count(), 0);
}
