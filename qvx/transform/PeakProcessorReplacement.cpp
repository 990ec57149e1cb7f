// The peak processor's pulse-synchronous phase model of a voiced frame's
// harmonics, used when weak harmonics are rebuilt after an envelope change.
// A member of the analysis library's PeakProcessor defined here, with the
// envelope transformation that calls it.

#include <cmath>

#include "analysis/CartoFreq.h"
#include "analysis/PeakProcessor.h"
#include "grelm/QVXError.h"

double PeakProcessor::getPulsRefTime(Vector<float> const& phases, Vector<float> const& frequencies,
                                     Vector<float> const& weights, double span, int first)
{
    int const M = frequencies.size();
    if (M - first < 2)
        throw qvx_2_99_94::InternalError("PeakProcessor::getPulsRefTime", "called with empty partial vector", -1);
    constexpr int kCandidates = 41;
    double const omega = 2.0 * M_PI / mSampleRate;
    float const omegaF = static_cast<float>(omega);
    Vector<float>& T = mPulseWorkA;
    Vector<float>& H = mPulseWorkC;
    if (T.size() != M)
        T.resize(M);
    if (H.size() != kCandidates)
        H.resize(kCandidates);
    for (int i = 0; i < kCandidates; ++i) {
        double const tau = (i - 20) * span * 0.05;
        for (int k = 0; k < M; ++k)
            T[k] = static_cast<float>(phases[k] + tau * omega * frequencies[k]);
        float sum = 0.0f, weightSum = 0.0f;
        int pairs = 0;
        for (int k = first; k <= M - 2; ++k) {
            float const v = std::sqrt(std::min(weights[k], weights[k + 1]));
            float const df = frequencies[k] - frequencies[k + 1];
            // Neighbours at one frequency say nothing about the offset.
            float const e = df != 0.0f ? std::fabs(qvx_internal::wrapRint(T[k] - T[k + 1]) / (df * omegaF)) : 0.0f;
            sum += e * v;
            weightSum += v;
            ++pairs;
        }
        H[i] = weightSum != 0.0f ? sum / weightSum : sum / static_cast<float>(pairs);
    }
    int best = 0;
    for (int i = 1; i < kCandidates; ++i)
        if (H[i] < H[best])
            best = i;
    if (best != 0 && best != kCandidates - 1 && H[best] >= 0.01f) {
        float const curvature = (H[best - 1] + H[best + 1] - 2.0f * H[best]) * 0.5f;
        if (curvature >= 0.01f)
            return (best + (H[best + 1] - H[best - 1]) * 0.5 / (-2.0 * curvature) - 20) * span * 0.05;
    }
    return (best - 20) * span * 0.05;
}
