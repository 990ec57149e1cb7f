// The lag tables of the shape-invariance delay search: the analysis
// windows' autocorrelations, sampled at the delay grid's resolution, plain
// and from the windows' spectra at half-bin spacing.

#include <algorithm>
#include <cmath>

#include "fft/libfft.h"
#include "framework/Globals.h"
#include "grelm/Filters.h"
#include "synthesis/Module_Synthese.h"

namespace {

using Cplx = SynthFrame::Cplx;
using FloatVector = Module_Synthese::FloatVector;
using CplxVector = SynthFrame::CplxVector;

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

void Module_Synthese::create_freq_interpolator_kernel(int n, int, FloatVector& kernel, float& centre,
                                                      float attenuation, float transition)
{
    mInterpolator.designKernel(n, kernel, centre, attenuation, transition);
}

void Module_Synthese::create_freq_interpolator_kernel(int n, FloatVector const& window, FloatVector& kernel)
{
    mInterpolator.windowKernel(n, window, kernel);
}

void Module_Synthese::create_freq_interpolator_kernel(int n, FloatVector const& window, FloatVector& kernel,
                                                      FloatVector& halfBinKernel)
{
    mInterpolator.windowKernel(n, window, kernel, halfBinKernel);
}

void Module_Synthese::freqInterpol1(FloatVector const& kernel, CplxVector const& in, CplxVector& out, int maxBin)
{
    FreqInterpolator::interpolate1(kernel, in, out, maxBin);
}

void Module_Synthese::lagTables(CplxVector const& spectrum, int size, int k1, int k2, FloatVector& weighting,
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

void Module_Synthese::create_norm_vector()
{
    std::vector<SWindow> const& windows = mGlobals->windows[0];
    int const W = static_cast<int>(windows.size());
    int const N = mFFTSize;
    int const s = mShapeInv;
    double const q = mNormVectorParam;
    mvNormVector.resize(W);
    for (auto* v : {&mvInterpKernels1, &mvShapeKernels1, &mvShapeKernels2, &mvShapeKernels3, &mvShapeKernels4})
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
        lagTables(spectrum, N * s, k1, k2, mvShapeKernels2[i], mvShapeKernels1[i]);

        float centre = 1.f;
        create_freq_interpolator_kernel(N, L, mvInterpKernels1[i], centre, 60.f, 0.07f);
        mvNormVector[i] = centre;

        // The same at half-bin spacing, referred to the window centre.
        S = floats(spectrum);
        libfft::phdetrendc(S, S + N, S, L, N, 1);
        freqInterpol2(mvInterpKernels1[i], centre, spectrum, spectrum, N / 4);
        lagTables(spectrum, 2 * N * s, k1, k2, mvShapeKernels4[i], mvShapeKernels3[i]);
    }
}

char const* version_freqinterpol() { return "freqinterpol 1.0"; }
