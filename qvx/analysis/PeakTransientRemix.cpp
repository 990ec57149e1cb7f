// The per-frame transient gain, relaxation and remix weights with which the
// peak stages mix transients back into a transformed frame.

#include <algorithm>
#include <cmath>

#include "analysis/PeakModel.h"
#include "analysis/PeakProcessor.h"
#include "framework/DataFrameAna.h"
#include "framework/Globals.h"
#include "framework/MeanPC.h"
#include "grelm/Interpolation.h"
#include "grelm/QVXError.h"

void PeakProcessor::prepareTransientRemix(DataFrameAna const* frame)
{
    if (!mTransientProcessing || frame->mSilent || frame->mEndOfData)
        return;
    // o is the window length divided by the stretched hop. The compensation c is read from this
    // analysis's overlap table at o, and the transient gain is the amplitude factor at the frame
    // time multiplied by c.
    float const s = static_cast<float>(getMeanPC(frame->mMapTimes, frame->mStretch));
    if (!frame->mHasExt)
        frame->throwError("PeakProcessor::prepareTransientRemix", "cannot retrieve extended header info\n");
    auto const& table = mGlobals->transientWeights[mAnalysisIndex];
    if (table[0].empty())
        throw qvx_2_99_94::InternalError("PeakProcessor::prepareTransientRemix::error",
                                         " overlap dependent transient compensation array is not initialized", -1);
    float const o = static_cast<float>(frame->mWindowLen / (double(s) * frame->mHop2));
    float const c = grelm::base_algo::interp1m(table[0], table[1], o);
    double const t = frame->mTime;
    mTransientGain = mAmpFactorParam(t, frame->mRtParams) * c;
    // These are the defaults when no relaxation is configured: no relaxation time and a target of
    // 1.
    mRelaxTime = -1.0f;
    mRelaxTarget = 1.0f;
    if (!mRelaxParam.mValid)
        return;
    mRelaxTime = mRelaxParam(t, frame->mRtParams);
    mRelaxTarget = mRelaxToParam(t, frame->mRtParams);
    // A negative or NaN relaxation time leaves the weights and remix gains untouched.
    if (!(mRelaxTime >= 0.0f))
        return;
    bool const restart = !frame->mBinMask.empty();
    auto& W = mRelaxWeight;
    // Weights decay by d = exp(-hop·1000/(time·sr)) per frame, with the time in milliseconds; a
    // hop of 256 at 48 kHz with 100 ms gives d ≈ 0.948. Weights below 10·FLT_MIN/d are zeroed, so
    // the products stay normal floats. A zero time, or a restart with forced relaxation, zeroes
    // all weights. On the first frame the weights are left as they are.
    if (!mFirstFrame) {
        if (mRelaxTime > 0.0f && !(restart && mForceRelax)) {
            float const d = std::exp(static_cast<float>(frame->mHop2 * -1000.0 / (double(mRelaxTime) * mSampleRate)));
            float const floor = static_cast<float>(10.0 / d * 1.1754943508222875e-38);
            for (auto& w : W)
                w = w >= floor ? w * d : 0.0f;
        } else {
            for (auto& w : W)
                w = 0.0f;
        }
    }
    // Regions of restarted peaks get full weight against a zero reference.
    if (restart) {
        for (int i = 0; i < frame->mPeakPos.size(); ++i) {
            if (!frame->mBinMask[frame->mPeakPos[i]])
                continue;
            for (int j = qvx_internal::peakRegionLow(frame, i); j <= qvx_internal::peakRegionHigh(frame, i); ++j) {
                mRemixReference[j] = 0.0f;
                W[j] = 1.0f;
            }
        }
    }
    if (W.empty() || mRemixReference.empty())
        return;
    auto const& A = mRemixReference;
    auto const& amp = frame->mAmp;
    float const eps2 = 1.4210855e-14f;
    // The gain per bin is W·(1 - A/max(amp, A, eps)). It is 0 where the amplitude does not exceed
    // the reference and W where the reference is 0; amp 2, reference 0.5 and weight 1 give 0.75.
    // The eps keeps the divisor positive when both values are 0.
    mRemixGain.resize(amp.size());
    for (int k = 0; k < amp.size(); ++k)
        mRemixGain[k] = W[k] * (1.0f - A[k] / std::max({amp[k], A[k], eps2}));
    mRemixGain.setColumn(true);
}
