/*
 * Tests how a synthesis frame sets locked bins from the running phase of a reference bin, and how
 * two channels are aligned and then completed. SyncRig builds one module per channel over a
 * frequency-coded input with unit amplitudes and zero frequencies, so decoding leaves the running
 * phases as set. The first test calls syncPhasesInFrame directly on a frame of its own. The second
 * decodes each channel phase only, which leaves the frames at code 0x200, and then makes one
 * multichannel call.
 */
#include "synthesis/SynthFrame.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <vector>

#include "QvxTestSupport.h"
#include "framework/Connexion.h"
#include "synthesis/Module_Synthese.h"

namespace {

// A window of 15 samples over an FFT of 16, giving 9 bins.
constexpr int kL = 15;
constexpr int kN = 16;
constexpr int kBins = kN / 2 + 1;

// Clears and then appends, so any container with clear and push_back takes the values.
template <class V, class T>
void fill(V& v, std::vector<T> const& values)
{
    v.clear();
    for (T x : values)
        v.push_back(x);
}

// One synthesis module per channel over a frequency-coded input whose
// analysis phases, lock offsets and channel codes a test sets.
struct SyncRig {
    explicit SyncRig(int channels) : globals(0, nullptr)
    {
        qvx_test::loadBuiltCatalogue();
        globals.channels = channels;
        globals.buildWindowSet(0, kL, kL);
        globals.windowsBuilt[0].markBuilt();
        if (channels == 2) {
            // Both channels in the group that aligns its phases, as a channel list after "-icps" sets it.
            Parametres& p = globals.parametres;
            fill(p.icpsChannelList, std::vector<int>{0, 1});
            p.icpsChannels = p.icpsChannelList.data();
            p.icpsChannelCount = 2;
        }
        for (int c = 0; c < channels; ++c) {
            modules.push_back(std::make_unique<Module_Synthese>(&globals, c));
            inputs.emplace_back(new_connexion(kN + 2, 0x800, true, DataFrame::Allocator{}));
            DataFrame& in = *inputs.back();
            in.mSampleRate = 16000.0;
            modules.back()->connect(&in);
            in.mCode = 0x800;
            in.resize(kN + 2, false);
            in.mSilent = false;
            // Zero frequency with unit amplitude in every bin.
            in.mFreq.resize(kBins, 0.f); // no advance: the running phases stay as set
            for (int k = 0; k < kBins; ++k)
                in.mAmp[k] = 1.f;
        }
    }
    // Only the bins named in ana get a phase; the others keep what the resize left. Empty offsets
    // mean no bin is locked.
    void setAnalysis(int c, std::map<int, float> const& ana, std::vector<signed char> const& offsets,
                     std::vector<signed char> const& codes, bool backward)
    {
        DataFrame& in = *inputs[c];
        for (auto [k, v] : ana)
            in.mPha[k] = v;
        fill(in.mSyncOffset, offsets);
        fill(in.mChanSync, codes);
        in.mSmallBackStep = backward;
    }
    void setRunning(int c, std::map<int, float> const& running)
    {
        // resize only adds zeros, so phases set earlier and not named here are kept.
        auto& p = modules[c]->decodeContext().runningPhase;
        p.resize(kBins, 0.f);
        for (auto [k, v] : running)
            p[k] = v;
    }

    Globals globals;
    std::vector<std::unique_ptr<Module_Synthese>> modules;
    std::vector<std::unique_ptr<DataFrame>> inputs;
};

} // namespace

TEST(SynthFrameSyncTest, LockedBinsFollowTheirReferenceInAscendingOrder)
{
    // Running phases p, analysis phases a; bin i locked by e takes
    // wrap(c (a[i] - a[i+e]) + p[i+e]), c = -1 for a frame read backwards.
    struct Case {
        char const* name;
        std::vector<signed char> offsets;
        bool backward;
        int transient;
        std::map<int, float> expected;
    } const cases[] = {
        {"to a peak above and below", {0, 1, 0, -1, -2}, false, -1, {{1, 1.3f}, {3, -1.2f}, {4, -2.4831853f}}},
        {"backwards", {0, 1, 0, -1, -2}, true, -1, {{1, 2.7f}, {3, -1.0831853f}, {4, 0.2f}}},
        {"chained on a new phase", {0, 0, 0, -1, -1}, false, -1, {{3, -1.2f}, {4, -2.4831853f}}},
        {"a transient restarts", {0, 0, 0, -1, 0}, false, 3, {{3, -2.0f}}},
        {"no offsets", {}, false, -1, {}},
    };
    for (Case const& c : cases) {
        SyncRig rig(1);
        rig.setAnalysis(0, {{0, 0.1f}, {1, 0.5f}, {2, 1.2f}, {3, -2.0f}, {4, 3.0f}}, c.offsets, {}, c.backward);
        auto& mask = rig.inputs[0]->mBinMask;
        // The mask stays empty unless a case marks one transient bin.
        mask.clear();
        if (c.transient >= 0) {
            mask.resize(kBins, false);
            mask[c.transient] = true;
        }
        SynthFrame frame(rig.modules[0].get(), kL, kL, kN, 16000.0, DataFrame::Allocator{});
        SynthFrame::FloatVector phase(kBins, 0.f);
        float const running[] = {0.f, 1.f, 2.f, 3.f, -1.f};
        for (int k = 0; k < 5; ++k)
            phase[k] = running[k];
        frame.syncPhasesInFrame(*rig.inputs[0], phase, true, true);
        // Bins with no expected value must keep their running phase.
        for (int k = 0; k < 5; ++k) {
            auto it = c.expected.find(k);
            EXPECT_NEAR(phase[k], it == c.expected.end() ? running[k] : it->second, 2e-6) << c.name << " bin " << k;
        }
    }
}

// Channel 0: bin 1 aligned with channel 1, bin 2 locked to it, bin 3 locked
// to bin 4 outside the aligned range, bin 4 above the range locked to bin 1.
// Channel 1: bin 1 aligned back, bin 2 locked to it.
TEST(SynthFrameSyncTest, TwoChannelsAreAlignedBothWaysThenCompleted)
{
    struct Case {
        bool backward;
        std::map<int, float> first, second;
    } const cases[] = {
        {false, {{1, 0.4f}, {2, 0.9f}, {3, 0.4f}, {4, 2.2f}, {5, 1.5f}}, {{1, -0.4f}, {2, 0.3f}}},
        {true, {{1, 0.4f}, {2, -0.1f}, {3, 2.0f}, {4, -1.4f}, {5, 1.5f}}, {{1, -0.4f}, {2, -1.1f}}},
    };
    for (Case const& c : cases) {
        SyncRig rig(2);
        rig.setAnalysis(0, {{1, 1.0f}, {2, 1.5f}, {3, 2.0f}, {4, 2.8f}}, {0, 0, -1, 1, -3, 0, 0, 0, 0}, {0, 1, 0, 0},
                        c.backward);
        rig.setAnalysis(1, {{1, 0.2f}, {2, 0.9f}}, {0, 0, -1, 0, 0, 0, 0, 0, 0}, {0, -1, 0, 0}, c.backward);
        rig.setRunning(0, {{1, 0.3f}, {2, 0.6f}, {3, 0.9f}, {4, 1.2f}, {5, 1.5f}});
        rig.setRunning(1, {{1, -0.4f}, {2, 0.1f}});
        SynthFrame* frames[2] = {};
        for (int ch = 0; ch < 2; ++ch) {
            Module_Synthese& m = *rig.modules[ch];
            SynthFrame* frame = frames[ch] = m.takeFrame(kL, kL);
            frame->decode(&m, rig.inputs[ch].get(), 0, true, true, 4.0);
            ASSERT_EQ(frame->mCode, 0x200);
        }
        // A single call, on the second channel's module, takes both channels' frames to 0x1000.
        rig.modules[1]->newsyncMCPhaseDecode();
        for (int ch = 0; ch < 2; ++ch) {
            Module_Synthese& m = *rig.modules[ch];
            EXPECT_EQ(frames[ch]->mCode, 0x1000);
            for (auto [k, v] : ch == 0 ? c.first : c.second)
                EXPECT_NEAR(m.decodeContext().runningPhase[k], v, 2e-6) << "backward " << c.backward << " channel " << ch << " bin " << k;
        }
    }
}
