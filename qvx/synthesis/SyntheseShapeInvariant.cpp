// Shape-invariant phases of a frame: the delay of the search (or the one the
// shape master published) is applied to the analysis phases, transient bins
// are moved back so that they keep their place, and the phase tracks are
// rebuilt by decoding the frame's frequencies with that delay. What the next
// search compares against (sinusoid spectrum, magnitudes) is kept.

#include <algorithm>
#include <utility>

#include "framework/DataFrame.h"
#include "grelm/Phase.h"
#include "grelm/QVXError.h"
#include "grelm/VectorRange.h"
#include "synthesis/Module_Synthese.h"
#include "synthesis/MoveTransients.h"

namespace {

constexpr double kTwoPi = 6.283185307179586;

// Bins from .. to of dst from src, where both have them.
template <class V>
void copyBins(V& dst, V const& src, int from, int to)
{
    for (int i = std::max(from, 0); i <= to && i < dst.size() && i < src.size(); ++i)
        dst[i] = src[i];
}

} // namespace

double Module_Synthese::prepareShapeInvariant(int win, double nominal, bool transient, long long outPos, double pc)
{
    DataFrame& in = *mCurrentInput;
    if (!in.mHasExt)
        in.throwError("Module_Synthese::prepareShapeInvariant", "cannot retrieve extended header info\n");
    int const L = getLastSinBin(in);
    auto const& map = in.mInfoInts;
    int const offsetL = map.empty() || L >= map.size() ? 0 : map[L];
    int const W = in.mWindowSize;

    if (mGlobals->shapeInvState.mValid)
        mShapeSearch.record() = mGlobals->shapeInvState;
    else
        getShapeInvDelay(win, nominal, transient, outPos, pc, true);
    ShapeDelayInfo const& info = mShapeSearch.record();

    if (!info.mSkipped) {
        if (info.mFound) {
            if (transient && !in.mBinMask.empty()) {
                float const perBin = static_cast<float>(kTwoPi / mFFTSize);
                moveTransients(in.mEnvA, in.mBinMask, map, perBin, static_cast<float>(info.mDelay));
                moveTransients(in.mPha, in.mBinMask, map, perBin, static_cast<float>(info.mDelay));
            }
            if (info.mHasAlt)
                mvAltAnaPhase = in.mPha;
            mvLastSinPhase = in.mPha;
            mvPhaseWork = in.mEnvA;
            mvAltPhase = in.mEnvA;
        } else if (transient) {
            if (in.mInfoValues.size() < 4)
                throw qvx_2_99_94::InternalError(
                    "<<Module_Synthese::prepareShapeInvariant()>>\n mSpecInfo not present for transient frame\n", -1);
            // A strong transient: the whole frame restarts from its analysis phases.
            if (in.mInfoValues[2] > 0.9f)
                for (int i = 0; i < in.mBinMask.size(); ++i)
                    in.mBinMask[i] = true;
        }
    }

    if (!in.mEnvB.empty()) {
        // The Nyquist bin advances by the decoding step less the frame's own
        // time step, as when the frame itself is decoded.
        mShapeFrame.mHop2 = in.mHop2;
        SynthDecodeContext ctx = decodeContext();
        bool const fill = !info.mFound && mLastSinBin < L;
        if (!mvAltAnaPhase.empty()) {
            if (mvAltPhase.empty())
                mvAltPhase = mvAltAnaPhase;
            else if (fill)
                copyBins(mvAltPhase, mvLastSinPhase, mLastSinBin, L);
            mShapeFrame.decodeFreq(in, in.mEnvB, mvAltPhase, info.mAltDelay);
            mShapeFrame.syncPhasesInFrame(ctx, in, mvAltPhase, true, true);
        }
        if (mvPhaseWork.empty())
            mvPhaseWork = mvLastSinPhase;
        else if (fill)
            copyBins(mvPhaseWork, mvLastSinPhase, mLastSinBin, L);
        mShapeFrame.decodeFreq(in, in.mEnvB, mvPhaseWork, info.mDelay);
        mShapeFrame.syncPhasesInFrame(ctx, in, mvPhaseWork, true, true);
        if (!mvAltAnaPhase.empty()) {
            int const n = std::min({L + 1, mvPhaseWork.size(), mvAltPhase.size()});
            grelm::Container::VectorRange<float> primary(mvPhaseWork.data(), n);
            grelm::Container::VectorRange<float> const second(mvAltPhase.data(), n);
            interpolPhaseVectors(primary, second, info.mAltWeight);
            mShapeFrame.syncPhasesInFrame(ctx, in, mvPhaseWork, true, true);
        }
    } else {
        mvPhaseWork.clear();
        mvAltPhase.clear();
    }

    mLastSinBin = L;
    if (L != 0) {
        auto const& S = mappedSinCplx(map, in.mInfoCplx, W, L, in.mRunningTime, in.mInfoCount);
        int const c = std::min(L + offsetL < 0 ? 0 : L + offsetL + 1, S.size());
        mvLastSinCplx.resize(c);
        for (int i = 0; i < c; ++i)
            mvLastSinCplx[i] = S[i];
        mvLastSinCplx.setColumn(S.isColumn());
        if (shapePeakBased())
            mShapeSearch.keepCurrentAmplitudes(L);
    } else {
        mvLastSinCplx.clear();
        mShapeSearch.lastSinAmp().clear();
    }
    return info.mDelay;
}

char const* version_prepare_shapeinvariant() { return "prepare-shapeinvariant 1.0"; }
