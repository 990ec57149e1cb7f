// The energy and loudness statistics of a frame before its envelope is
// transformed, which the application uses to restore band energies and the
// overall level that transposition would change.

#include <algorithm>
#include <atomic>
#include <cmath>

#include "analysis/PeakProcessor.h"
#include "fft/EnvScalingBase.h"
#include "framework/DataFrameAna.h"
#include "framework/Globals.h"
#include "framework/Module_Canal.h"
#include "grelm/LangMessages.h"
#include "grelm/error.h"
#include "transform/EnvelopeProcessor.h"

namespace qvx_internal {

namespace {

// The 2^-23 tolerance below which a transposition or mean dilation counts as none.
float const EPS_SREAL = std::ldexp(1.0f, -23);

// One flag for the whole process. exchange(true) returns false only to the first caller, so the
// size warning appears once across all processors and threads.
std::atomic<bool> gWeightSizeWarned{false};

// The smallest ratio a / amp[i] over bins lo..hi.
float minRatio(float a, grelm::Container::VectorSlice<float> const& amp, int lo, int hi)
{
    // The caller must pass a non-empty range; amp[lo] is read after the check.
    if (hi < lo)
        grelm::GrelmError("min/max_elem called for empty expression \n");
    float m = a / amp[lo];
    for (int i = lo + 1; i <= hi; ++i)
        m = std::min(m, a / amp[i]);
    return m;
}

} // namespace

// Returns false when the shared weights do not have one entry per spectrum bin, and the loudness
// slots are then skipped for the frame.
bool EnvelopeProcessor::weightsFit(int bins) const
{
    if (mEnvScaling->binWeights.size() == bins)
        return true;
    // Another FFT size sized the run's shared weights first.
    if (!gWeightSizeWarned.exchange(true))
        ComplexWarning(LookupMessage("analyse-fft:loudnessweightsize"), mEnvScaling->binWeights.size(), bins);
    return false;
}

// Writes frame->mEnvWeights: slot 0 is the energy up to the voiced limit bin b, slot 1 the
// dominance of the strongest sinusoidal peak (-1 if none), slot 2 that peak's bin, slot 3 the
// weighted energy and slot 4 the loudness. Slots whose stage is skipped keep earlier values.
void EnvelopeProcessor::prepEnvWeights(DataFrameAna* frame)
{
    auto const& amp = frame->mAmp;
    float* w = frame->mEnvWeights;
    float const tau = static_cast<float>(frame->mTransposition);
    // 1. Voiced-band statistics.
    if (mShapeInvariance && (mRandomAboveVuf || mPeakReplace || frame->mExSourceAmp.values.size() > 0) &&
        std::fabs(tau - 1.0f) > EPS_SREAL) {
        if (!frame->mHasExt)
            frame->throwError("qvx::EnvelopeProcessor::prepEnvWeights", "cannot retrieve extended header info\n");
        int const n = amp.size();
        // Example: mVuf 3000 Hz at 43.07 Hz per bin gives 69.65 + 0.5, rounded to 70 and clamped
        // to 0..n - 1.
        int const b = std::clamp(static_cast<int>(std::nearbyint(static_cast<float>(frame->mVuf) / mBinWidthHz + 0.5f)),
                                 0, n - 1);
        w[1] = -1.0f;
        w[2] = 0.0f;
        auto const& maxima = frame->mPeakPos;
        auto const& bounds = frame->mPeakBounds;
        auto const& classes = frame->mBinClass;
        // Bins past the class vector count as non-sinusoidal.
        auto sinusoid = [&](int bin) { return bin < classes.size() && classes[bin] != SNPeakClasses::cNoise; };
        int first = 0;
        while (first < maxima.size() && !sinusoid(maxima[first]))
            ++first;
        int best = -1;
        // Ties keep the earlier peak, since only a strictly louder one replaces it.
        for (int j = first; j < maxima.size(); ++j)
            if (sinusoid(maxima[j]) && (best < 0 || amp[maxima[j]] > amp[maxima[best]]))
                best = j;
        float const f0 = static_cast<float>(frame->mF0);
        if (best >= 0 && best + 1 < bounds.size()) {
            int const p = maxima[best];
            float const A = amp[p];
            float const fp = p * mBinWidthHz;
            int const next = bounds[best + 1];
            // Requires a peak at most 3 f0 (NaN fails), with its next bound inside the voiced
            // band, and louder than bin 0.
            if (!(fp > 3.0f * f0) && next <= b && A > amp[0]) {
                // D is the smallest peak-to-bin ratio from the next bound up to b and, when bounds
                // allow, from bounds[0] up to bounds[best]. Example of the fade: f0 100, fp 250
                // and D 5 give 4 · 50 / 100 + 1 = 3.
                float D = minRatio(A, amp, next, b);
                w[1] = D;
                w[2] = static_cast<float>(p);
                if (bounds.size() > 0 && bounds[0] <= bounds[best]) {
                    D = std::min(D, minRatio(A, amp, bounds[0], bounds[best]));
                    w[1] = D;
                }
                // The dominance fades out between the second and third harmonic.
                if (D > 1.0f && fp > 2.0f * f0)
                    w[1] = (D - 1.0f) * (3.0f * f0 - fp) / (3.0f * f0 - 2.0f * f0) + 1.0f;
            }
        }
        float e = 0.0f;
        // Bin b itself is included.
        for (int i = 0; i <= b; ++i)
            e += amp[i] * amp[i];
        w[0] = e;
    }
    // 2. Weighted loudness.
    if (mUseBarkBands &&
        (Module_Canal::getMeanDilate(*frame, mSampleRate) - 1.0 > EPS_SREAL || mGlottTransform || mWarpParams.inUse()) &&
        weightsFit(amp.size())) {
        auto const& weights = mEnvScaling->binWeights;
        int const n = weights.size();
        if (mWorkPha.size() != n)
            mWorkPha.resize(n);
        mWorkPha.setColumn(weights.isColumn());
        float energy = 0.0f;
        for (int k = 0; k < n; ++k) {
            mWorkPha[k] = amp[k] * weights[k];
            energy += mWorkPha[k] * mWorkPha[k];
        }
        auto const& bands = mBarkBands.getCritBandEner(mWorkPha);
        float loudness = 0.0f;
        for (int i = 0; i < bands.size(); ++i)
            loudness += std::pow(bands[i], 0.23f);
        w[4] = loudness;
        w[3] = energy;
    }
}

} // namespace qvx_internal
