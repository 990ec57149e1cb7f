#pragma once

// Small routines on spectra and spectral envelopes: the mean level of an
// envelope, the rate-limited frequency follower, the prewarped position of
// the voiced/unvoiced limit and the phase decoding of the new phase coding.
// Envelopes hold n bins; a log envelope holds natural logarithms of amplitudes.

#include <algorithm>
#include <cmath>

#include "grelm/EqualLoudness.h"

// The smallest amplitude an envelope may take: 100 times the smallest normal float.
inline constexpr float cEnvMin = 1.1754944e-36f;

// How the mean level of an envelope is measured.
enum MeanEnv_Mode_E : int {
    MeanEnv_Loudness = 0, // energy weighted by the equal-loudness power weights
    MeanEnv_Energy = 1,
    MeanEnv_LogAmp = 2, // mean log amplitude over the full (mirrored) spectrum
    MeanEnv_Dynamic = 3, // a cepstrally smoothed mean envelope, handled by the scaling
};

// The mean level of an envelope as a log amplitude, in single precision.
// Without the log flag env holds linear amplitudes.
template <class V>
float envMeanLevel(V const& env, EqualLoudness<float> const& w, MeanEnv_Mode_E mode, bool log)
{
    int const n = env.size();
    auto energy = [&](int i) {
        float const e = static_cast<float>(env[i]);
        return log ? std::exp(2.0f * e) : e * e;
    };
    auto logAmp = [&](int i) {
        float const e = static_cast<float>(env[i]);
        return log ? e : std::log(std::max(e, cEnvMin));
    };
    float s;
    switch (mode) {
    case MeanEnv_Loudness: {
        s = 0.0f;
        for (int i = 0; i < w.mPowWeights.size(); ++i)
            s += energy(i) * w.mPowWeights[i];
        break;
    }
    case MeanEnv_Energy: {
        s = 0.0f;
        for (int i = 0; i < n; ++i)
            s += energy(i);
        s /= static_cast<float>(n);
        break;
    }
    case MeanEnv_LogAmp: {
        float sum = 0.0f;
        for (int i = 0; i < n; ++i)
            sum += logAmp(i);
        return (2.0f * sum - logAmp(0) - logAmp(n - 1)) / static_cast<float>(2 * n - 2);
    }
    default:
        return 0.0f;
    }
    return 0.5f * std::log(std::max(s, cEnvMin));
}

// out[i] += (x[i] - y[i]) * scale.
template <class X, class Y, class Out>
void filterFreq(X const& x, Y const& y, double scale, Out& out)
{
    if (out.size() == 0 || x.size() == 0)
        return;
    for (int i = 0; i < x.size(); ++i)
        out[i] = out[i] + static_cast<float>((x[i] - y[i]) * scale);
}

// y follows x by steps of at most limit (at once for a negative limit); out
// accumulates the steps times scale.
template <class X, class Y, class Out>
void filterFreqLim(X const& x, Y& y, float limit, double scale, Out& out)
{
    if (out.size() == 0)
        return;
    for (int i = 0; i < x.size(); ++i) {
        float s;
        if (limit >= 0.0f) {
            s = std::min(std::max(static_cast<float>(x[i] - y[i]), -limit), limit);
            y[i] = y[i] + s;
        } else {
            s = static_cast<float>(x[i] - y[i]);
            y[i] = x[i];
        }
        out[i] = static_cast<float>(out[i] + s * scale);
    }
}

inline float getPrewarpedVufPosition(bool prewarp, float factor, float vuf, float floor)
{
    return prewarp ? std::max(floor, vuf / factor) : vuf;
}

// The new phase coding stores phases as they are: decoding copies them. An
// owning output takes the input's length; a view keeps its own.
template <class In, class Out>
void decodePhaseNewPC(In const& in, Out& out)
{
    if constexpr (requires { out.resize(0); })
        out.resize(in.size());
    out.setColumn(in.isColumn());
    int const n = std::min(in.size(), out.size());
    for (int i = 0; i < n; ++i)
        out[i] = in[i];
}
