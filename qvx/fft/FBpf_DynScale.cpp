/*
 * Holds the curves of one scaling entry. storeValue fills them triple by triple once resize has
 * sized them, and interpolate blends two timed entries into this one point by point.
 * init_cep_smoothing builds the symmetric cepstral window.
 */
#include "fft/FBpf_DynScale.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace qvx_internal {

// The weights are linear in x: with ta = 0, tb = 2 and x = 0.5, wa = 0.75 and wb = 0.25.
void interpolateCurve(grelm::Container::GrelmVectorDC<float>& out, grelm::Container::GrelmVectorDC<float> const& a,
                      grelm::Container::GrelmVectorDC<float> const& b, double ta, double tb, double x)
{
    double const span = tb - ta;
    double const wa = (tb - x) / span;
    double const wb = (x - ta) / span;
    int const n = b.size();
    out.resize(n);
    out.setColumn(b.isColumn());
    for (int i = 0; i < n; ++i)
        out[i] = i < a.size() ? static_cast<float>(a[i] * wa + b[i] * wb) : b[i];
}

FBpf_DynScale& FBpf_DynScale::operator=(FBpf_DynScale const& other)
{
    if (this != &other) {
        mTime = other.mTime;
        mFreqs = other.mFreqs;
        mAboveMeanScale = other.mAboveMeanScale;
        mBelowMeanScale = other.mBelowMeanScale;
    }
    return *this;
}

void FBpf_DynScale::resize(int K)
{
    mFreqs.resize(K, 0.0f);
    mAboveMeanScale.resize(K, 0.0f);
    mBelowMeanScale.resize(K, 0.0f);
}

void FBpf_DynScale::storeValue(int j, float value)
{
    // Value j goes to curve j % 3 at point j / 3, so j = 7 lands in the above-mean curve at point
    // 2; the curves must already hold j / 3 + 1 points.
    Vector* const curves[3] = {&mFreqs, &mAboveMeanScale, &mBelowMeanScale};
    (*curves[j % 3])[j / 3] = value;
}

void FBpf_DynScale::interpolate(FBpf_DynScale const& a, FBpf_DynScale const& b, double x)
{
    interpolateCurve(mFreqs, a.mFreqs, b.mFreqs, a.mTime, b.mTime, x);
    interpolateCurve(mAboveMeanScale, a.mAboveMeanScale, b.mAboveMeanScale, a.mTime, b.mTime, x);
    interpolateCurve(mBelowMeanScale, a.mBelowMeanScale, b.mBelowMeanScale, a.mTime, b.mTime, x);
}

void FBpf_DynScale::init_cep_smoothing(double cutoff, double rate, int n)
{
    mSampleRate = rate;
    // In double and limited to half the cepstrum: a low (or non-positive)
    // cut-off would otherwise ask for more coefficients than the lifter holds.
    double const r = std::round(rate / 2.0 / cutoff - 1.0);
    // For example, rate 44100 and cut-off 1000 give r = round(21.05) = 21 and e = nearbyint(26.2)
    // = 26, so a 1024-point cepstrum gets order 26.
    double e = std::nearbyint(r * 1.2 + 1.0);
    if (!(e > 0.0))
        e = 0.0;
    int const order = static_cast<int>(std::min(e, static_cast<double>(std::max(n, 0) / 2)));
    mLifterOrder = order;
    mLifter.resize(std::max(n, 0));
    std::fill(mLifter.begin(), mLifter.end(), 0.0f);
    if (n <= 0)
        return;
    if (order == 0) {
        mLifter[0] = 1.0f;
        return;
    }
    // The falling half of a Hamming window of 2e + 1 points, from 1 down to 0.08.
    auto hamming = [order](int i) {
        return 0.54 - 0.46 * std::cos((order + i) * 2.0 * std::numbers::pi / (2.0 * order));
    };
    // hamming(0) is 1 and hamming(order) is 0.08, so dividing by w0 makes the window start at
    // exactly 1.
    double const w0 = hamming(0);
    for (int i = 0; i <= order; ++i)
        mLifter[i] = static_cast<float>(hamming(i) / w0);
    // Mirrors taps 1 … order onto n − 1 … n − order, which makes the window even around index 0;
    // the middle stays 0.
    for (int j = 1; j <= order; ++j)
        mLifter[n - j] = mLifter[j];
}

} // namespace qvx_internal
