// The lag tables of the shape-invariance delay search: the analysis
// windows' autocorrelations, sampled at the delay grid's resolution, plain
// and from the windows' spectra at half-bin spacing.

#include "synthesis/ShapeDelaySearch.h"

#include <algorithm>

#include "fft/libfft.h"

namespace {

using Cplx = ShapeDelaySearch::Cplx;
using FloatVector = ShapeDelaySearch::FloatVector;
using CplxVector = ShapeDelaySearch::CplxVector;

float* floats(CplxVector& v) { return reinterpret_cast<float*>(v.data()); }

// 1 / max(R, R[k2]), then the lags beyond k2 on both sides of the circle cleared.
void lagNormaliser(FloatVector const& R, int k2, FloatVector& out)
{
    int const size = R.size();
    out.resize(size);
    float const floor = R[std::min(k2, size - 1)];
    for (int i = 0; i < size; ++i)
        out[i] = 1.f / std::max(R[i], floor);
}

// Zero from index k to size - k inclusive; nothing when that range is empty.
void clearBeyond(FloatVector& v, int k)
{
    int const size = v.size();
    for (int i = k; i <= size - k && i < size; ++i)
        v[i] = 0.f;
}

} // namespace

void ShapeDelaySearch::lagTables(CplxVector const& spectrum, int size, int k1, int k2, FloatVector& weighting,
                                 FloatVector& normaliser)
{
    // The squared magnitudes as a packed spectrum of size values: the first
    // pair holds DC and Nyquist, whose imaginary part is zero here.
    weighting.resize(size);
    std::fill(weighting.begin(), weighting.end(), 0.f);
    int const bins = std::min(spectrum.size(), size / 2);
    for (int k = 0; k < bins; ++k) {
        Cplx const v = spectrum[k];
        weighting[2 * k] = v.real() * v.real() + v.imag() * v.imag();
    }
    libfft::realfft(weighting.data(), weighting.data(), size, -1, nullptr);
    float const r0 = weighting[0];
    for (float& r : weighting)
        r /= r0;
    lagNormaliser(weighting, k2, normaliser);
    clearBeyond(normaliser, k2);
    clearBeyond(weighting, k1);
}

void ShapeDelaySearch::makeLagTables(std::vector<SWindow> const& windows, int fftSize)
{
    int const W = static_cast<int>(windows.size());
    int const N = fftSize;
    int const s = mParams.oversampling;
    double const q = mLagReach;
    LagTables& t = mTables;
    t.interpCentre.resize(W);
    for (auto* v : {&t.interpKernel, &t.normaliser, &t.weighting, &t.halfBinNormaliser, &t.halfBinWeighting})
        v->resize(W);

    CplxVector spectrum;
    spectrum.reserve(N);
    for (int i = 0; i < W; ++i) {
        auto const& w = windows[i].window();
        int const L = w.size();
        int const k1 = static_cast<int>(L * q * s);
        int const k2 = static_cast<int>((q + 0.55) * L * s);

        // The window's half spectrum: N/2 complex values, Nyquist dropped.
        spectrum.resize(N / 2);
        float* S = floats(spectrum);
        std::fill(S, S + N, 0.f);
        std::copy(w.begin(), w.begin() + std::min(L, N), S);
        libfft::realfft(S, S, N, 1, nullptr);
        S[1] = 0.f;
        lagTables(spectrum, N * s, k1, k2, t.weighting[i], t.normaliser[i]);

        float centre = 1.f;
        mInterpolator.designKernel(N, t.interpKernel[i], centre, 60.f, 0.07f);
        t.interpCentre[i] = centre;

        // The same at half-bin spacing, referred to the window centre.
        S = floats(spectrum);
        libfft::phdetrendc(S, S + N, S, L, N, 1);
        mInterpolator.interpolate2(t.interpKernel[i], centre, spectrum, spectrum, N / 4);
        lagTables(spectrum, 2 * N * s, k1, k2, t.halfBinWeighting[i], t.halfBinNormaliser[i]);
    }
}
