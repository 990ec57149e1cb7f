#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <thread>
#include <vector>

#include "AllocationCounter.h"
#include "FftChain.h"

namespace {

using qvx_test::AnalysisRig;
using qvx_test::FftChain;

struct Snapshot {
    std::vector<float> amp, freq;
    std::vector<int> offsets;
};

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
        if (queue) {
            Fft& fft = *chains.back()->fft;
            fft.mQueueMode = true;
            fft.mFrames.ownsItems = true;
            chains.back()->module->reset();
        }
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
            int status = chain.module->run(true);
            for (;;) {
                if ((status == 0 || status == 2) && !chain.output().mEndOfData && !counter) {
                    AnaFrame& o = chain.output();
                    Snapshot snap;
                    for (int k = 0; k < o.mAmp.size(); ++k)
                        snap.amp.push_back(o.mAmp[k]);
                    for (int k = 0; k < o.mFreq.size(); ++k)
                        snap.freq.push_back(o.mFreq[k]);
                    for (int k = 0; k < o.mSyncOffset.size(); ++k)
                        snap.offsets.push_back(o.mSyncOffset[k]);
                    out[c].push_back(std::move(snap));
                }
                if (status != 2 && status != 4)
                    break;
                status = chain.module->run(false);
            }
            if (f == frames)
                EXPECT_EQ(status, -1) << "channel " << c;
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
    ASSERT_EQ(queued.size(), direct.size());
    for (std::size_t i = 0; i < direct.size(); ++i) {
        EXPECT_EQ(direct[i].amp, queued[i].amp) << i;
        EXPECT_EQ(direct[i].freq, queued[i].freq) << i;
        EXPECT_EQ(direct[i].offsets, queued[i].offsets) << i;
    }
    int locked = 0;
    for (int v : direct.back().offsets)
        locked += v != 0;
    EXPECT_GT(locked, 4);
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
