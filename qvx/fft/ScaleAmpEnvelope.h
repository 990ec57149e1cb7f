#pragma once

// Scaling of a log-amplitude envelope's level and contrast, against its mean
// level or, in the dynamic mode, against a cepstrally smoothed mean envelope.

#include <cmath>

#include "fft/EnvScalingBase.h"
#include "fft/FBpf_DynScale.h"
#include "fft/FftTransforms.h"
#include "grelm/Interpolation.h"
#include "grelm/LangMessages.h"
#include "grelm/QVXError.h"
#include "grelm/VectorRange.h"

namespace scale_amp_detail {

void checkBase(qvx_internal::EnvScalingBase const* base, int envelopeSize);
void checkDynamicModel(qvx_internal::FBpf_DynScale const* dyn);
// Fills the model's mean envelope (mScaleWorkB) from a log envelope of n bins.
void smoothEnvelope(float const* env, int n, qvx_internal::FBpf_DynScale& dyn);

} // namespace scale_amp_detail

// env (a log envelope, scaled in place): contrast a, level b, energy c,
// gain g; keepLevel keeps the envelope's level; withGain takes the gain off.
template <class V>
void scaleAmpEnvelope(qvx_internal::EnvScalingBase const* base, V& env, float a, float b, float c, float g,
                      bool keepLevel, bool withGain, qvx_internal::FBpf_DynScale* dyn)
{
    scale_amp_detail::checkBase(base, env.size());
    float const L = 0.5f * std::log(c);
    float const K = withGain ? L - std::log(g) : L;
    int const n = env.size();

    if (base->mMeanMode == MeanEnv_Dynamic) {
        scale_amp_detail::checkDynamicModel(dyn);
        scale_amp_detail::smoothEnvelope(&env[0], n, *dyn);
        auto& M = dyn->mScaleWorkB;
        auto& d = dyn->mScaleWorkC;
        auto& below = dyn->mScaleWorkD;
        grelm::Container::VectorRange<float> above(dyn->mScaleWorkA.data(), n);
        double const binStep = dyn->mSampleRate / (2.0 * n - 2.0);
        for (int i = 0; i < n; ++i) {
            d[i] = env[i] - M[i];
            double const f = i * binStep;
            below[i] = grelm::base_algo::interp1m(dyn->mFreqs, dyn->mBelowMeanScale, f);
            above[i] = grelm::base_algo::interp1m(dyn->mFreqs, dyn->mAboveMeanScale, f);
        }
        for (int i = 0; i < n; ++i)
            env[i] = b * (M[i] + L) + (d[i] < 0.0f ? below[i] * d[i] : 0.0f) + (d[i] > 0.0f ? above[i] * d[i] : 0.0f) - K;
        return;
    }

    float const B = std::abs(a - b) > 1.1920928955078125e-07f ? envMeanLevel(env, *base, base->mMeanMode, true) : 0.0f;
    if (keepLevel) {
        for (int i = 0; i < n; ++i)
            env[i] = b * (B + L) + a * (env[i] - B);
        return;
    }
    if (a == 1.0f && b == 1.0f)
        return;
    for (int i = 0; i < n; ++i)
        env[i] = a * (env[i] - B) + b * (B + L) - K;
}
