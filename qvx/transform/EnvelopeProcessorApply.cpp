// The application of a frame's envelope correction to its spectrum: the
// amplitudes are multiplied by it, its phase is added (moving the
// frequencies with it, by limited steps), and the band energies and overall
// level that transposition would change are restored.

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <numbers>

#include "analysis/PeakProcessor.h"
#include "fft/EnvScalingBase.h"
#include "framework/DataFrameAna.h"
#include "framework/Globals.h"
#include "framework/Module_Canal.h"
#include "grelm/Phase.h"
#include "grelm/QVXError.h"
#include "grelm/SpectralUtilities.h"
#include "grelm/error.h"
#include "transform/EnvelopeProcessor.h"

namespace qvx_internal {

namespace {

// The float epsilon. Energies and factors at or below it count as zero.
float const EPS = 1.1920929e-07f;

// Example: x = 5.6 with n = 4 rounds to 6 and is clamped to bin 3.
int nearestBin(float x, int n) { return std::clamp(static_cast<int>(std::nearbyint(x)), 0, n - 1); }

// curve sampled at positions i / D, linear between its points, its end
// values beyond.
template <class Curve, class Out>
void warpCurve(Curve const& curve, double D, int n, Out& out)
{
    // The size changes only when it differs, so the same scratch vector serves every frame.
    if (out.size() != n)
        out.resize(n);
    int const m = curve.size();
    for (int i = 0; i < n; ++i) {
        // Example: D = 2 makes output bin 5 read curve position 2.5, halfway between curve[2] and
        // curve[3].
        double const q = i / D;
        // The negated test also catches NaN, which i / D gives for i = 0 when D is 0.
        if (!(q > 0.0))
            out[i] = curve[0];
        else if (q >= m - 1)
            out[i] = curve[m - 1];
        else {
            int const j = static_cast<int>(q);
            out[i] = static_cast<float>(curve[j] + (q - j) * (static_cast<double>(curve[j + 1]) - curve[j]));
        }
    }
}

} // namespace

void EnvelopeProcessor::applyEnv(DataFrameAna* frame, DataFrameAna const* reference)
{
    auto& amp = frame->mAmp;
    int const N = amp.size();
    float const bw = mBinWidthHz;
    // 1. Transposition low cut, also for frames without an envelope.
    if (mFreqLimit != 0.0f) {
        auto const& tr = frame->mTranspMap;
        if (tr.size() == 0)
            grelm::GrelmError("min/max_elem called for empty vector \n");
        double top = tr[0];
        for (int i = 1; i < tr.size(); ++i)
            top = std::max(top, tr[i]);
        // Bins are cut only when some part of the frame is transposed up.
        if (top > 1.0) {
            if (!frame->mHasExt)
                frame->throwError("qvx::EnvelopeProcessor::applyEnv", "cannot retrieve extended header info\n");
            // A positive limit is in Hz, and a negative one is a multiple of f0. Example: -2 with
            // f0 = 100 gives 200 Hz. With a bin width of 21.5 Hz that is bin 9, so bins 0 through
            // 9 are zeroed.
            float f = mFreqLimit > 0.0f ? mFreqLimit : std::fabs(mFreqLimit) * static_cast<float>(frame->mF0);
            f = std::max(f, 0.0f);
            int const k = std::min(static_cast<int>(std::nearbyint(f / bw)), N - 1);
            for (int i = 0; i <= k; ++i)
                amp[i] = 0.0f;
        }
    }
    // 2.
    auto const& env = frame->mEnv;
    // Frames without an envelope, or at the end of the data, get only the low cut.
    if (env.values.size() == 0 || frame->mEndOfData)
        return;
    if (!frame->mHasExt)
        frame->throwError("qvx::EnvelopeProcessor::applyEnv", "cannot retrieve extended header info\n");
    if (!env.mIsLog)
        throw qvx_2_99_94::InternalError(
            "applyEnv:: this is a bug, the envelope should be in log at this point\n", -1);
    float const* w = frame->mEnvWeights;
    // 3. The reference partial's level before the envelope changes it.
    float const a0 = w[1] > 1.0f && w[2] != 0.0f ? amp[static_cast<int>(w[2])] : 0.0f;
    // 4. A loud bin the envelope lifts past the largest float has no
    // amplitude a float holds: its frame is silenced, as a spectrum that
    // overflows in the analysis is, and the steps below see silence.
    int const n = std::min(N, env.values.size());
    bool overflow = false;
    for (int i = 0; i < n; ++i) {
        // Example: an envelope value of 89 has an exp above FLT_MAX and is capped. An amplitude of
        // 10 then gives an infinite product, and the frame is silenced.
        amp[i] = amp[i] * std::min(std::exp(env.values[i]), FLT_MAX);
        overflow = overflow || std::fabs(amp[i]) > FLT_MAX;
    }
    if (overflow)
        for (int i = 0; i < N; ++i)
            amp[i] = 0.0f;
    // 5.
    auto const& envPha = frame->mEnvPha.values;
    if (envPha.size() > 0) {
        auto& pha = frame->mPha;
        // Only bins present in both the phase and the envelope phase are changed.
        int const m = std::min(pha.size(), envPha.size());
        if (!frame->mFreqValid) {
            for (int i = 0; i < m; ++i)
                pha[i] = pha[i] + envPha[i];
            grelm::sig_proc::wrapPhase(pha);
        } else {
            // A reference frame at the same time lends its frequencies. The phase state is then
            // left as it is.
            if (reference && reference->mTime == frame->mTime) {
                frame->mFreq = reference->mFreq;
            } else {
                double const hop = frame->mHop;
                // This factor turns a phase step per hop into Hz. It is zero when the hop is under
                // one sample or at least 0.8 of the window.
                double const factor = std::fabs(hop) >= 1.0 && std::fabs(hop) < 0.8 * frame->mWindowLen
                                          ? mSampleRate / (2.0 * std::numbers::pi * hop)
                                          : 0.0;
                if (factor <= EPS && mEnvPhaseState.size() > 0) {
                    // With no usable factor, the stored state is passed in place of the new
                    // envelope phase.
                    filterFreqLim(mEnvPhaseState, mEnvPhaseState, -1.0f, factor, frame->mFreq);
                } else {
                    float limit;
                    if (mEnvPhaseState.size() == 0) {
                        mEnvPhaseState.resize(envPha.size());
                        mEnvPhaseState.setColumn(envPha.isColumn());
                        for (int i = 0; i < envPha.size(); ++i)
                            mEnvPhaseState[i] = 0.0f;
                        // The first frame passes -1, so its state is taken without limiting.
                        limit = -1.0f;
                    } else {
                        // Example: hop 256 with a window of 1024 gives π/2 times the global factor
                        // as the allowed step.
                        limit = static_cast<float>(mGlobals->mMaxFreqDevFac_In_filterFreqLim * hop * 2.0 *
                                                   std::numbers::pi / frame->mWindowLen);
                    }
                    filterFreqLim(envPha, mEnvPhaseState, limit, factor, frame->mFreq);
                }
            }
            if (mEnvPhaseState.size() > 0) {
                int const k = std::min(m, mEnvPhaseState.size());
                for (int i = 0; i < k; ++i)
                    pha[i] = pha[i] + mEnvPhaseState[i];
                grelm::sig_proc::wrapPhase(pha);
            }
        }
    }
    float const tr = static_cast<float>(frame->mTransposition);
    // 6. Band energies (the energy below the cut-off is their only producer).
    if (w[0] >= 0.0f && mVuReAmount > 0.0f)
        applyBandEnergies(frame, tr, a0);
    // 7. The overall level, when the shared weights fit this frame.
    if ((w[4] > 0.0f || w[3] > 0.0f) && weightsFit(N))
        applyLevel(frame);
}

void EnvelopeProcessor::applyBandEnergies(DataFrameAna* frame, float tr, float a0)
{
    auto& amp = frame->mAmp;
    int const N = amp.size();
    float const bw = mBinWidthHz;
    float const* w = frame->mEnvWeights;
    float const vuf = static_cast<float>(frame->mVuf);
    // a.
    float const v = getPrewarpedVufPosition(mVufPrewarp, tr, vuf, static_cast<float>(frame->mExtD6));
    // The added 0.5 before rounding moves to the next bin. Example: v = 1000 Hz with a bin width
    // of 21.53 gives 46.45 + 0.5, which rounds to bin 47.
    int const kv = nearestBin(v / bw + 0.5f, N);
    int kt = kv;
    if (mVufPrewarp && frame->mExSourceAmp.values.size() > 0)
        kt = nearestBin(std::max(1.0f, 1.0f / tr) * vuf / bw + 0.5f, N);
    // b. Lift of the low band towards the dominant partial.
    auto const& A = frame->mPeakPos;
    auto const& B = frame->mPeakBounds;
    auto const& classes = frame->mBinClass;
    // A bin counts as sinusoidal when it lies in the class vector and is not classed as noise.
    auto sinusoid = [&](int bin) { return bin >= 0 && bin < classes.size() && classes[bin] != SNPeakClasses::cNoise; };
    bool anySinusoid = false;
    for (int j = 0; j < A.size() && !anySinusoid; ++j)
        anySinusoid = sinusoid(A[j]);
    if (kv + 1 >= 2 && anySinusoid && w[1] > 1.0f && w[2] != 0.0f && B.size() > 0) {
        // m starts at the reference bin and takes the largest sinusoidal peak whose lower bound
        // lies below the reference bin.
        float m = amp[static_cast<int>(w[2])];
        if (sinusoid(A[0]) && amp[A[0]] > m)
            m = amp[A[0]];
        int last = 0;
        for (int k = 1; k < B.size() && k < A.size() && static_cast<float>(B[k]) < w[2]; ++k) {
            if (sinusoid(B[k]) && amp[A[k]] > m)
                m = amp[A[k]];
            last = k;
        }
        if (last + 1 < B.size()) {
            int const s = B[last + 1];
            if (s <= kv && m > amp[0]) {
                float q = FLT_MAX;
                // q is the smallest m / amp over the band from s to the cut-off and over the
                // peaks' span. It is the largest gain that lifts no bin above m.
                for (int i = s; i <= kv; ++i)
                    q = std::min(q, m / amp[i]);
                if (B[last] >= B[0])
                    for (int i = B[0]; i <= B[last]; ++i)
                        q = std::min(q, m / amp[i]);
                if (w[1] > q) {
                    // Example: w[1] = 4 and q = 2 give a gain of 2. When transposing down, the
                    // gain is capped at a0 / m.
                    float g = w[1] / q;
                    if (tr < 1.0f)
                        g = std::min(a0 / m, g);
                    for (int i = B[0]; i <= s; ++i)
                        amp[i] = amp[i] * g;
                }
            }
        }
    }
    // c. The low band's energy.
    float E1 = -1.0f;
    if (kv + 1 >= 2) {
        E1 = 0.0f;
        for (int i = 0; i <= kv; ++i)
            E1 += amp[i] * amp[i];
    }
    // The gain brings the low band's energy to w[0]. Example: w[0] = 4 and E1 = 1 give g1 = 2. A
    // cut-off at bin 0 keeps E1 at -1, which gives g1 = 1.
    float const g1 = w[0] > EPS && E1 > EPS ? std::sqrt(w[0] / E1) : 1.0f;
    for (int i = 0; i <= kv; ++i)
        amp[i] = amp[i] * g1;
    // d. The gain falls to 1 across the transition band.
    int const count = kt - kv;
    // Example: g1 = 2 and count = 3 give gains of 2, 1.5 and 1 to the three bins above the
    // cut-off. A count below 2 gets no ramp.
    if (count >= 2)
        for (int k = 0; k < count; ++k)
            amp[kv + 1 + k] = amp[kv + 1 + k] * (g1 + k * (1.0f - g1) / (count - 1));
}

void EnvelopeProcessor::applyLevel(DataFrameAna* frame)
{
    auto& amp = frame->mAmp;
    int const N = amp.size();
    float const* w = frame->mEnvWeights;
    double const D = Module_Canal::getMeanDilate(*frame, mSampleRate);
    // The loudness target takes precedence over the power target. Without Bark bands this frame's
    // level is left unchanged.
    if (w[4] > 0.0f) {
        if (!mUseBarkBands)
            return;
        // The shared weights are resampled along the frame's mean dilation, so they follow its
        // transposition.
        warpCurve(mEnvScaling->binWeights, D, N, mWarpedWeights);
        if (mWeightedAmp.size() != N)
            mWeightedAmp.resize(N);
        for (int i = 0; i < N; ++i)
            mWeightedAmp[i] = mWarpedWeights[i] * amp[i];
        auto const& bands = mBarkBands.getCritBandEner(mWeightedAmp);
        float loudness = 0.0f;
        for (int b = 0; b < bands.size(); ++b)
            loudness += std::pow(bands[b], 0.23f);
        if (loudness > EPS) {
            float const r = w[4] / loudness;
            // The amplitudes are multiplied by the square of target over loudness. Example: a
            // target of 2 and a loudness of 1 give a factor of 4.
            for (int i = 0; i < N; ++i)
                amp[i] = amp[i] * (r * r);
        }
        return;
    }
    warpCurve(mEnvScaling->mPowWeights, D, N, mWarpedWeights);
    float S = 0.0f;
    for (int i = 0; i < N; ++i)
        S += amp[i] * amp[i] * mWarpedWeights[i];
    if (S > EPS) {
        // The gain brings the weighted power to w[3]. Example: w[3] = 1 and S = 4 give 0.5. A
        // weighted power at or below EPS leaves the frame as it is.
        float const g = std::sqrt(w[3] / S);
        for (int i = 0; i < N; ++i)
            amp[i] = amp[i] * g;
    }
}

} // namespace qvx_internal
