// Phase alignment across channels: the low bins of the channels of a group
// keep the phase differences between channels that the analysis measured, so
// that a stereo image survives the stretch. The last channel's module does it
// for the whole group once every channel has left its newest frame waiting
// with the differences it needs.

#include "grelm/LangMessages.h"
#include "synthesis/Module_Synthese.h"
#include "synthesis/SynthFrame.h"

namespace {

// Scales the phase differences between channels.
constexpr float scalePd = 1.0f;

signed char codeAt(grelm::Container::GrelmVectorDC<signed char> const& codes, int n)
{
    return n >= 0 && n < codes.size() ? codes[n] : 0;
}

} // namespace

void Module_Synthese::newsyncMCPhaseDecode()
{
    auto const& modules = mGlobals->synthesisModules;
    int const count = mICPSChannels.size();
    for (int a = 0; a < count; ++a) {
        Module_Synthese& A = *modules[mICPSChannels[a]];
        SynthFrame& FA = *A.mFrameQueue.back();
        for (int b = a + 1; b < count; ++b) {
            Module_Synthese& B = *modules[mICPSChannels[b]];
            SynthFrame& FB = *B.mFrameQueue.back();
            int const k = b - a;
            if (FA.mCode != 0x200 || FB.mCode != 0x200)
                MessageDie("syncMCPhaseDecode:: this is a bug, wrong coding for inter channel phase syncing\n");
            if (FA.mChanSync.empty() || FB.mChanSync.empty())
                continue;
            if (FA.mSyncOffset.empty() || FB.mSyncOffset.empty())
                MessageDie("InterChannel sync without intra channel sync is not supported\n");
            for (int n = 0; n < FA.mChanSync.size(); ++n) {
                // The second direction reads the phase the first one just set.
                if (FA.mChanSync[n] == k)
                    A.mvLastSinPhase[n] =
                        SynthFrame::wrap((FA.mvICPSDiff[n] - FB.mvICPSDiff[n]) * scalePd + B.mvLastSinPhase[n]);
                if (codeAt(FB.mChanSync, n) == -k)
                    B.mvLastSinPhase[n] =
                        SynthFrame::wrap((FB.mvICPSDiff[n] - FA.mvICPSDiff[n]) * scalePd + A.mvLastSinPhase[n]);
            }
        }

        A.decodeIntraPSAfterInterPS(FA);
        SynthDecodeContext ctx = A.decodeContext();
        FA.mapAndPolToCarPac(ctx, FA, A.mvLastSinPhase, A.mvPhaseWork);
        if (!mFirstFrame)
            A.postProcessVUFShape(FA.mHop);
        if (FA.mUse)
            FA.toWindowedSamples(A.mTransform);
    }
}

void Module_Synthese::decodeIntraPSAfterInterPS(SynthFrame& f)
{
    auto const& codes = f.mChanSync;
    auto const& offsets = f.mSyncOffset;
    auto& phase = mvLastSinPhase;
    int const L = codes.size();
    for (int i = 0; i < L && i < offsets.size(); ++i) {
        int const e = offsets[i];
        if (e != 0 && codeAt(codes, i + e) != 0)
            phase[i] = SynthFrame::wrap(f.mvICPSDiff[i] + phase[i + e]);
    }
    for (int j = L; j < offsets.size() && offsets[j] < 0; ++j) {
        int const r = j + offsets[j];
        if (codeAt(codes, r) != 0)
            phase[j] = SynthFrame::wrap(f.mvICPSDiff[j] + phase[r]);
    }
}

char const* version_synthese_icps() { return "synthese-icps 1.0"; }
