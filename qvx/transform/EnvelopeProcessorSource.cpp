// The glottal-source spectra of the envelope processor: the LF-model source
// of a voiced frame and the neutral source of a frame without a model.

#include "transform/EnvelopeProcessor.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "grelm/Phase.h"
#include "analysis/AnaFrame.h"
#include "grelm/error.h"

namespace qvx_internal {

namespace {

// The vector is resized only when its size differs, then every element is set to the value.
void fill(grelm::Container::GrelmVectorDC<float>& v, int n, float value)
{
    if (v.size() != n)
        v.resize(n);
    std::fill(v.begin(), v.end(), value);
}

} // namespace

// Builds the magnitude of the LF-model source on N/2+1 bins, normalised at the fundamental, with a
// level floor added. It can also build a matching phase. Any case that cannot produce a model
// yields a flat envelope of 1 and zero phase.
void EnvelopeProcessor::createGlottalFormantEnvelope(float f0, float alpha, float asym, float te, float ta,
                                                     float epsTa, float maxVoicedFreq, float& sourceLevel,
                                                     grelm::Container::GrelmVectorDC<float>& env,
                                                     grelm::Container::GrelmVectorDC<float>* phase)
{
    int const N = mFftSize;
    int const bins = N / 2 + 1;
    float const sr = static_cast<float>(mSampleRate);
    auto neutral = [&] {
        fill(env, bins, 1.0f);
        if (phase)
            fill(*phase, bins, 0.0f);
    };

    // kmax is the bin of maxVoicedFreq. For example, N=1024, a cut-off of 4000 Hz and a sample
    // period of 1/16000 give 256. m caps it at N/2-1.
    int const kmax = static_cast<int>(std::nearbyint(N * (maxVoicedFreq * static_cast<float>(mSamplePeriod))));
    int const m = std::min(kmax, N / 2 - 1);
    // The fundamental's bin, where the model is normalised.
    int const b = static_cast<int>(std::nearbyint(N * (f0 / sr)));
    // The negated comparisons also send NaN values of te and f0 to the neutral source.
    if (!(te > 0.0f) || m < 2 || !(f0 > 0.0f) || b < 0 || b >= bins) {
        neutral();
        return;
    }

    // grid[i] is 2π times the bin frequency divided by f0. For example, sr=16000, N=1024 and
    // f0=125 give r=0.125, so bin 8 lands at 2π.
    float const r = static_cast<float>(mSampleRate / (N * static_cast<double>(f0)));
    auto& grid = mGlottModel.mAngFreqs;
    if (grid.size() != bins)
        grid.resize(bins);
    grid.setColumn(false);
    for (int i = 0; i < bins; ++i)
        grid[i] = 6.2831855f * (static_cast<float>(i) * r);

    auto& S = mWorkSpec;
    if (S.size() != bins)
        S.resize(bins);
    mGlottModel.createLFModelSpectrum(te, asym, ta, 1.0f, alpha, epsTa, false, S);
    // The zero mean of the derivative would leave a zero at DC.
    S[0] = {grelm::grelm_cplx_class::abs(S[1]), 0.0f};

    float const atFundamental = grelm::grelm_cplx_class::abs(S[b]);
    if (!(atFundamental > 0.0f)) {
        neutral();
        return;
    }
    // The scale makes the magnitude at the fundamental's bin equal te², so the power stored in env
    // at that bin is te⁴.
    float const scale = te * te / atFundamental;
    if (env.size() != bins)
        env.resize(bins);
    env.setColumn(S.isColumn());
    int kpeak = 0;
    for (int k = 0; k < bins; ++k) {
        S[k] = S[k] * scale;
        env[k] = S[k].re * S[k].re + S[k].im * S[k].im;
        // The strict comparison keeps the first bin of the highest power.
        if (env[k] > env[kpeak])
            kpeak = k;
    }

    // A positive sourceLevel passed in is kept as it is. Only a level of zero or below is measured
    // here and written back to the caller.
    if (sourceLevel <= 0.0f) {
        // The glottal formant must lie below the voiced cut-off.
        if (kpeak >= m) {
            neutral();
            return;
        }
        // The level is the largest power within ±w bins of m, where w is about 0.627 times the
        // fundamental's bin. The result is floored at a tiny positive value.
        int const w = static_cast<int>(std::nearbyint(N * (f0 / sr) * 0.6266570686577501));
        int const lo = std::max(0, m - w);
        int const hi = std::min(m + w, N / 2);
        if (hi < lo)
            grelm::GrelmError("min/max_elem called for empty vector \n");
        float level = env[lo];
        for (int k = lo + 1; k <= hi; ++k)
            level = std::max(level, env[k]);
        sourceLevel = std::max(level, 2.0194839e-28f);
    }
    // Adding a quarter of sourceLevel to each power keeps the magnitude at or above half the
    // square root of sourceLevel.
    for (int k = 0; k < bins; ++k)
        env[k] = static_cast<float>(std::sqrt(static_cast<double>(env[k]) + 0.25 * sourceLevel));

    if (phase) {
        auto& ph = *phase;
        if (ph.size() != bins)
            ph.resize(bins);
        ph.setColumn(S.isColumn());
        double const twoPi = 2.0 * std::numbers::pi;
        // A time advance of tp periods.
        double const delta = twoPi * (static_cast<double>(asym) * te) * mSampleRate / (f0 * static_cast<double>(N));
        for (int k = 0; k < bins; ++k) {
            double const x = std::atan2(S[k].im, S[k].re) + k * delta;
            ph[k] = static_cast<float>(x - twoPi * std::nearbyint(x / twoPi));
        }
        grelm::sig_proc::unwrap(ph, ph);
    }
}

void EnvelopeProcessor::createSourceSpecForZeroFrames(AnaFrame* frame)
{
    // A frame without a model gets level 0 and a zero log-amplitude source of the envelope's size.
    // The phase is zeroed only when phase is used.
    frame->mEnvValue = 0.0f;
    int const n = frame->mEnv.values.size();
    auto& amp = frame->mExSourceAmp;
    fill(amp.values, n, 0.0f);
    amp.mCont = 0;
    amp.mIsLog = true;
    if (mWithPhase || (mPeakReplace && mShapeInvariance)) {
        fill(frame->mExSourcePha.values, n, 0.0f);
        frame->mExSourcePha.mCont = 0;
    }
}

} // namespace qvx_internal
