// Phase locking inside one frame: bins that the analysis tied to a reference
// bin take that bin's synthesis phase plus their analysis phase difference,
// so that the bins of a peak keep the shape they had; transient bins restart
// from their analysis phases. Bins that also take part in the alignment
// across channels keep their differences until every channel has its frame.

#include <cmath>

#include "grelm/LangMessages.h"
#include "synthesis/Module_Synthese.h"
#include "synthesis/SynthDecodeContext.h"
#include "synthesis/SynthFrame.h"

namespace {

// Non-zero code of bin r of a code vector of length L; a bin outside counts as 0.
bool synchronisedBin(grelm::Container::GrelmVectorDC<signed char> const& codes, int r)
{
    return r >= 0 && r < codes.size() && codes[r] != 0;
}

} // namespace

float SynthFrame::wrap(float x)
{
    constexpr float twoPi = 6.2831855f;
    return x - twoPi * std::nearbyint(x / twoPi);
}

void SynthFrame::syncPhasesInFrame(DataFrame const& in, FloatVector& phase, bool phaseOnly, bool skipInterChannel)
{
    SynthDecodeContext ctx = mSynth->decodeContext();
    syncPhasesInFrame(ctx, in, phase, phaseOnly, skipInterChannel);
}

void SynthFrame::syncPhasesInFrame(SynthDecodeContext& ctx, DataFrame const& in, FloatVector& phase, bool phaseOnly,
                                   bool skipInterChannel)
{
    auto const& ana = in.mPha;
    auto const& offsets = in.mSyncOffset;
    bool const hasCodes = !in.mChanSync.empty();
    int first = 0;
    if (!skipInterChannel && hasCodes) {
        if (offsets.empty())
            MessageDie("InterChannel sync without intra channel sync is not supported\n");
        first = prepareInterChannelPS(ctx, in, phase);
    }
    // A frame read backwards sees every phase difference with the other sign.
    float const c = in.mSmallBackStep ? -1.f : 1.f;
    for (int i = first; i < offsets.size(); ++i) {
        int const e = offsets[i];
        if (e != 0)
            phase[i] = wrap((ana[i] - ana[i + e]) * c + phase[i + e]);
    }
    for (int i = 0; i < in.mBinMask.size(); ++i)
        if (in.mBinMask[i])
            phase[i] = ana[i];

    if (!phaseOnly) {
        mapAndPolToCarPac(ctx, in, phase, ctx.phaseWork);
        return;
    }
    if (skipInterChannel)
        return;
    PendingAlignment& kept = ctx.alignment;
    kept.codes = in.mChanSync;
    if (!hasCodes || first <= 0) {
        kept.offsets.clear();
        return;
    }
    // Only the bins that preparation reached are completed later.
    kept.offsets.resize(first);
    for (int i = 0; i < first; ++i)
        kept.offsets[i] = offsets[i];
    kept.offsets.setColumn(offsets.isColumn());
    kept.offsets.setText(offsets.isText());
}

int SynthFrame::prepareInterChannelPS(SynthDecodeContext& ctx, DataFrame const& in, FloatVector& phase)
{
    auto const& ana = in.mPha;
    auto const& offsets = in.mSyncOffset;
    auto const& codes = in.mChanSync;
    int const L = codes.size();
    float const c = in.mSmallBackStep ? -1.f : 1.f;

    auto& diff = ctx.alignment.differences;
    diff.resize(L);
    for (int i = 0; i < L; ++i)
        diff[i] = ana[i];
    diff.setColumn(ana.isColumn());

    for (int i = 0; i < L && i < offsets.size(); ++i) {
        int const e = offsets[i];
        if (e == 0)
            continue;
        float const d = (ana[i] - ana[i + e]) * c;
        if (synchronisedBin(codes, i + e))
            diff[i] = d; // the reference gets its phase across channels first
        else
            phase[i] = wrap(d + phase[i + e]);
    }

    // Bins above the range hanging on a synchronised bin below wait with it.
    int j = L;
    for (; j < offsets.size() && offsets[j] < 0 && synchronisedBin(codes, j + offsets[j]); ++j) {
        diff.resize(j + 1);
        diff[j] = (ana[j] - ana[j + offsets[j]]) * c;
        phase[j] = ana[j];
    }
    return j;
}
