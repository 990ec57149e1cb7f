// The conductor's side of the phase alignment across channels: the group's
// waiting frames are aligned channel by channel, and each channel then
// completes its frame with the phases it was given.

#include <vector>

#include "synthesis/Module_Synthese.h"
#include "synthesis/SynthFrame.h"

void Module_Synthese::newsyncMCPhaseDecode()
{
    auto const& modules = mGlobals->synthesisModules;
    auto const& channels = mChannelSync.params().channels;
    std::vector<InterChannelPhaseSync::Member>& group = mChannelGroup;
    group.clear();
    for (int c : channels) {
        Module_Synthese& m = *modules[c];
        group.push_back({*m.mFrameQueue.back(), m.mvLastSinPhase, m.mChannelSync.pending()});
    }
    for (int a = 0; a < static_cast<int>(group.size()); ++a) {
        mChannelSync.alignChannel(a, group);
        Module_Synthese& A = *modules[channels[a]];
        SynthFrame& FA = group[a].frame;
        SynthDecodeContext ctx = A.decodeContext();
        FA.mapAndPolToCarPac(ctx, FA, A.mvLastSinPhase, A.mvPhaseWork);
        if (!mFirstFrame)
            A.postProcessVUFShape(FA.mHop);
        if (FA.mUse)
            FA.toWindowedSamples(A.mTransform);
    }
}

// The channel keeps what its newest frame, the one to complete, left for the alignment.
void Module_Synthese::decodeIntraPSAfterInterPS(SynthFrame&)
{
    InterChannelPhaseSync::followAlignedBins(mChannelSync.pending(), mvLastSinPhase);
}

char const* version_synthese_icps() { return "synthese-icps 1.0"; }
