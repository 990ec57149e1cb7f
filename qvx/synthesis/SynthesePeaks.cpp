// The synthesis-side twin of the analysis peak stage ("-syntr"): the frame's
// envelope weights, its peaks remixed in place or shifted for the
// transposition, and its envelope transformed and applied, right before the
// frame is decoded.

#include <cstddef>

#include "analysis/PeakSLInfo2.h"
#include "framework/DataFrameAna.h"
#include "framework/Module_Canal.h"
#include "grelm/QVXError.h"
#include "synthesis/Module_Synthese.h"
#include "transform/EnvelopeProcessor.h"

void Module_Synthese::sfpProcessPeaks(DataFrameAna* ana)
{
    if (!mSynTransform || ana->mEndOfData)
        return;
    qvx_internal::EnvelopeProcessor& env = *mEnvProc;
    PeakProcessor& peaks = *mPeakProc;
    env.prepEnvWeights(ana);
    PeakProcessor::openFrame(ana, "Module_Synthese::sfpProcessPeaks", mvPeakScale, mvPeakScale2);
    PeakProcessor::Remix const remix{mSinMix, mNoiseMix, mMixBelowVUF, mMixBelowNF0, mMixUseResidual};
    if (frequencyDomain(*ana)) {
        float const f = 1.0f / static_cast<float>(Module_Canal::getMeanDilate(*ana, mSampleRate));
        auto const& table = mGlobals->peakInfos[0];
        std::size_t const index = static_cast<std::size_t>(getWindowIndex(ana->mWindowLen));
        PeakSLInfo2<float> const* est = index < table.size() ? table[index].get() : nullptr;
        if (est == nullptr)
            throw qvx_2_99_94::InternalError("Module_Synthese::sfpProcessPeaks:: no peak estimator for the window\n",
                                             -1);
        peaks.shiftFrame(ana, est, mFFTSize, f, remix, mvPeakScale, mvPeakScale2, mGlobals->vectorPaths[0],
                         "sfpProcessPeaks");
        env.transformEnvelope(ana, peaks, false, false);
        peaks.endShiftedFrame(f);
        env.applyEnv(ana, nullptr);
        return;
    }
    // The resampler after the synthesis transposes: the peaks are only remixed.
    peaks.remixFrame(ana, 0, mFFTSize, mSampleRate, remix, mvPeakScale, mTransMode == 1 ? &mvPeakScale2 : nullptr,
                     "sfpProcessPeaks");
    env.transformEnvelope(ana, peaks, false, false);
    env.applyEnv(ana, nullptr);
    // A frame without a dilation curve has no factor of its own: the previous one stays.
    peaks.endRemixedFrame(ana);
}
