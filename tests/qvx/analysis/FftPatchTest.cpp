#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

#include "AllocationCounter.h"
#include "FftChain.h"
#include "MemoryInputRun.h"
#include "framework/Canal_Num_Mem.h"
#include "framework/Module_Patch.h"

namespace {

using qvx_test::AnalysisRig;
using qvx_test::FftChain;

struct Snapshot {
    std::vector<float> amp, freq;
    std::vector<int> offsets;
};

// Takes the analysis module's frames after a run that returned status,
// draining what its queue still holds, into out (when given); returns the
// last status.
int collect(Module_Analyseur& module, int status, std::vector<Snapshot>* out)
{
    for (;;) {
        AnaFrame const& o = static_cast<AnaFrame const&>(*module.mOutput);
        if ((status == 0 || status == 2) && !o.mEndOfData && out) {
            Snapshot snap;
            for (int k = 0; k < o.mAmp.size(); ++k)
                snap.amp.push_back(o.mAmp[k]);
            for (int k = 0; k < o.mFreq.size(); ++k)
                snap.freq.push_back(o.mFreq[k]);
            for (int k = 0; k < o.mSyncOffset.size(); ++k)
                snap.offsets.push_back(o.mSyncOffset[k]);
            out->push_back(std::move(snap));
        }
        if (status != 2 && status != 4)
            return status;
        status = module.run(false);
    }
}

// Queue mode where no stage asks for it.
void forceQueueMode(Module_Analyseur& module)
{
    static_cast<Fft*>(module.mMethod)->holdFramesInQueue();
    module.reset();
}

void expectEqualFrames(std::vector<Snapshot> const& direct, std::vector<Snapshot> const& queued)
{
    ASSERT_EQ(queued.size(), direct.size());
    for (std::size_t i = 0; i < direct.size(); ++i) {
        EXPECT_EQ(direct[i].amp, queued[i].amp) << i;
        EXPECT_EQ(direct[i].freq, queued[i].freq) << i;
        EXPECT_EQ(direct[i].offsets, queued[i].offsets) << i;
    }
}

// Two channels of a two-tone signal, frame by frame to the end of data, each
// channel through its own raw FFT and analysis modules on one run record.
std::vector<Snapshot> analyse(bool queue, int frames, long* allocationsAfterWarmUp = nullptr, int warmUp = 0)
{
    int const L = 512, hop = 128;
    AnalysisRig rig(L, 44100.0);
    rig.globals.channels = 2;
    std::vector<std::unique_ptr<DataFrame>> sources;
    std::vector<std::unique_ptr<FftChain>> chains;
    for (int c = 0; c < 2; ++c) {
        sources.push_back(std::make_unique<DataFrame>(L, 0x1000, true, DataFrame::Allocator()));
        DataFrame& s = *sources.back();
        s.mSampleRate = 44100.0;
        s.mWindowLen = L;
        s.mSilent = false;
        chains.push_back(std::make_unique<FftChain>(rig, FftChain::Configure{}, c));
        chains.back()->raw->mInput = &s;
        if (queue)
            forceQueueMode(*chains.back()->module);
    }
    // Per channel: in queue mode the last channel locks the phases of both,
    // so channel 0's frames come out one call later than in direct mode.
    std::vector<Snapshot> out[2];
    std::unique_ptr<testing_support::AllocationCounter> counter;
    for (int f = 0; f <= frames; ++f) {
        if (f == warmUp && allocationsAfterWarmUp)
            counter = std::make_unique<testing_support::AllocationCounter>();
        for (int c = 0; c < 2; ++c) {
            DataFrame& s = *sources[c];
            s.mEndOfData = f == frames;
            s.mHop2 = hop;
            for (int i = 0; i < L; ++i) {
                double const t = (f * hop + i) / 44100.0;
                s.mBD[i] = static_cast<float>(0.4 * std::sin(2 * M_PI * (440.0 + 220 * c) * t) +
                                              0.2 * std::sin(2 * M_PI * 3150.0 * t + c));
            }
            FftChain& chain = *chains[c];
            chain.raw->run(true);
            int const status = collect(*chain.module, chain.module->run(true), counter ? nullptr : &out[c]);
            if (f == frames) {
                EXPECT_EQ(status, -1) << "channel " << c;
            }
        }
    }
    if (allocationsAfterWarmUp)
        *allocationsAfterWarmUp = counter->count();
    out[0].insert(out[0].end(), out[1].begin(), out[1].end());
    return out[0];
}

TEST(FftPatchTest, DirectAndQueueModeGiveEqualFrames)
{
    auto const direct = analyse(false, 30);
    auto const queued = analyse(true, 30);
    ASSERT_EQ(direct.size(), 60u);
    expectEqualFrames(direct, queued);
    int locked = 0;
    for (int v : direct.back().offsets)
        locked += v != 0;
    EXPECT_GT(locked, 4);
}

// Two channels read from the memory input, each through its own patch of
// input, raw FFT and analysis, stepped as the run steps them until the
// input's end has passed through.
std::vector<Snapshot> analyseMemoryInput(bool queue, std::int64_t length)
{
    int const L = 512;
    double const sr = 44100.0;
    qvx_test::MemoryInputRun run(2, L, sr);
    run.length = length;
    run.signal = [sr](int c, std::int64_t n) {
        double const t = n / sr;
        return static_cast<float>(0.4 * std::sin(2 * M_PI * (440.0 + 220 * c) * t) +
                                  0.2 * std::sin(2 * M_PI * 3150.0 * t + c));
    };
    run.g.channelAnalyses[0].resize(2);
    ParametresAnalyseur& p = run.g.analyseur[0];
    p.frameCode = 0x800;
    std::vector<std::unique_ptr<Module_Patch>> patches;
    std::vector<Module_Analyseur*> analyses;
    for (int c = 0; c < 2; ++c) {
        patches.push_back(std::make_unique<Module_Patch>(new_canal_num_mem(&run.g, &run.g.canal[0], c, 0)));
        if (p.fftSize == 0)
            p.fftSize = L;
        patches.back()->push_back(new_raw_fft(&run.g, c, 0, p, false));
        analyses.push_back(new_fft(&p, &run.g, c, 0));
        patches.back()->push_back(analyses.back());
        if (queue)
            forceQueueMode(*analyses.back());
    }
    // Per channel, as in queue mode the frames of channel 0 come out a call later.
    std::vector<Snapshot> out[2];
    int ended = 0;
    for (int step = 0; step < 1000 && ended < 2; ++step) {
        run.feed();
        ended = 0;
        for (int c = 0; c < 2; ++c) {
            auto& modules = patches[static_cast<std::size_t>(c)]->mModules;
            modules[0]->run(true);
            modules[1]->run(true);
            ended += collect(*analyses[static_cast<std::size_t>(c)], modules[2]->run(true), &out[c]) == -1;
        }
    }
    EXPECT_EQ(ended, 2) << "both channels reach the end of the input";
    EXPECT_EQ(out[0].size(), out[1].size());
    out[0].insert(out[0].end(), out[1].begin(), out[1].end());
    return out[0];
}

TEST(FftPatchTest, MemoryInputChannelsGiveEqualFramesInBothModes)
{
    std::int64_t const length = 8000;
    auto const direct = analyseMemoryInput(false, length);
    auto const queued = analyseMemoryInput(true, length);
    // A frame every 64 samples (the window over the oversampling of 8) per channel.
    EXPECT_NEAR(static_cast<double>(direct.size()), 2.0 * length / 64, 6.0);
    expectEqualFrames(direct, queued);
    // A steady frame of each channel reads its own tone.
    for (int c = 0; c < 2; ++c) {
        Snapshot const& s = direct[direct.size() / 2 * static_cast<std::size_t>(c) + direct.size() / 4];
        auto const peak = std::max_element(s.amp.begin(), s.amp.end()) - s.amp.begin();
        EXPECT_NEAR(s.freq[static_cast<std::size_t>(peak)], 440.0 + 220 * c, 2.0) << "channel " << c;
    }
}

TEST(FftPatchTest, SteadyFramesAllocateNothing)
{
    for (bool queue : {false, true}) {
        long allocations = -1;
        analyse(queue, 260, &allocations, 60);
        EXPECT_EQ(allocations, 0) << (queue ? "queue" : "direct");
    }
}

// Two channels connect at once: windows, tables and the request word are shared.
TEST(FftPatchTest, ChannelsConnectOnTwoThreads)
{
    AnalysisRig rig(512);
    rig.globals.channels = 2;
    rig.globals.analyseur[0].fftSize = 512;
    rig.globals.analyseur[0].frameCode = 0x800;
    rig.globals.channelAnalyses[0].resize(2);
    std::unique_ptr<Module> raws[2];
    std::unique_ptr<Module_Analyseur> analyses[2];
    for (int c = 0; c < 2; ++c) {
        raws[c].reset(new_raw_fft(&rig.globals, c, 0, rig.globals.analyseur[0], false));
        analyses[c].reset(new_fft(&rig.globals.analyseur[0], &rig.globals, c, 0));
    }
    DataFrame sources[2] = {DataFrame(512, 0x1000, true, DataFrame::Allocator()),
                            DataFrame(512, 0x1000, true, DataFrame::Allocator())};
    std::vector<std::thread> threads;
    for (int c = 0; c < 2; ++c)
        threads.emplace_back([&, c] {
            sources[c].mSampleRate = 48000.0;
            analyses[c]->connect(raws[c]->connect(&sources[c]));
        });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(rig.globals.rawAnalysisMode[0], 0x21C);
}

} // namespace
