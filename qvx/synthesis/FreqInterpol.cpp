// Spectra at half-bin spacing, and the lag tables of the shape-invariance
// delay search. A half-bin value is a short FIR filter over the bins around
// it; its kernel is the spectrum of a box (the analysis frame's extent) at the
// half-bin points, tapered by a Kaiser window so that a few taps reach a
// given stop-band attenuation. The lag tables are the analysis windows'
// autocorrelations, sampled at the delay grid's resolution.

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

constexpr float kFloatEps = 1.1920929e-07f;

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

int freqInterpolWindowLength(float attenuation, float transition)
{
    float const a = attenuation - 8.f;
    int L = static_cast<int>(std::nearbyint(a * 0.437636761487965 / transition * 0.15915494309189535));
    if (L % 2 == 0)
        ++L;
    if (((L - 1) / 2) % 2 == 0)
        L += 2;
    return L;
}

float freqInterpolKaiserBeta(float attenuation)
{
    float const a = attenuation - 21.f;
    return 0.5842f * std::pow(a, 0.4f) + 0.07886f * a;
}

void Module_Synthese::create_freq_interpolator_kernel(int n, int, FloatVector& kernel, float& centre,
                                                      float attenuation, float transition)
{
    // The spectrum of a box of n samples of height 2 over 2n points.
    mvSiWorkA.resize(2 * n);
    std::fill(mvSiWorkA.begin(), mvSiWorkA.begin() + n, 2.f);
    std::fill(mvSiWorkA.begin() + n, mvSiWorkA.end(), 0.f);
    float* box = mvSiWorkA.data();
    libfft::realfft(box, box, 2 * n, 1, nullptr);
    box[1] = 0.f;

    int const L = freqInterpolWindowLength(attenuation, transition);
    FloatVector w(L);
    libfft::window(lf_Kaiser, L, w.data(), freqInterpolKaiserBeta(attenuation), nullptr, nullptr, nullptr, nullptr);
    // The box's centre becomes the phase reference: its spectrum turns real.
    libfft::phdetrendc(box, box + 2 * std::min(L, n), box, n, 2 * n, 1);

    int const C = (L - 2) / 4 + 1;
    kernel.resize(2 * C);
    for (int j = 0; j < C; ++j)
        kernel[C + j] = kernel[C - 1 - j] = box[2 * (2 * j + 1)];
    float const scale = 2.f * n;
    centre = box[0] * w[(L - 1) / 2] / scale;
    for (int i = 0; i < 2 * C; ++i)
        kernel[i] *= w[2 * i] / scale;
}

void Module_Synthese::create_freq_interpolator_kernel(int n, FloatVector const& window, FloatVector& kernel)
{
    int const L = window.size();
    mvSiWorkA.resize(2 * n);
    std::fill(mvSiWorkA.begin(), mvSiWorkA.end(), 0.f);
    std::copy(window.begin(), window.begin() + std::min(L, 2 * n), mvSiWorkA.begin());
    float* X = mvSiWorkA.data();
    libfft::realfft(X, X, 2 * n, 1, nullptr);
    X[1] = 0.f;
    libfft::phdetrendc(X, X + 2 * n, X, L, 2 * n, 1);
    // The main lobe ends where the real part first stops being positive.
    int end = 1;
    while (end < n && X[2 * end] > 0.f)
        ++end;
    float const peak = X[0] != 0.f ? X[0] : 1.f;
    kernel.resize(end);
    for (int k = 0; k < end; ++k)
        kernel[k] = X[2 * k] / peak;
}

void Module_Synthese::create_freq_interpolator_kernel(int n, FloatVector const& window, FloatVector& kernel,
                                                      FloatVector& halfBinKernel)
{
    create_freq_interpolator_kernel(n, window, kernel);
    int const C = kernel.size() / 2;
    halfBinKernel.resize(2 * C);
    for (int j = 0; j < C; ++j)
        halfBinKernel[C + j] = halfBinKernel[C - 1 - j] = kernel[2 * j + 1];
}

void Module_Synthese::filterInterpOut(FloatVector const& kernel, int n)
{
    if (n > 0)
        grelm::sig_proc::filter_vec(kernel, mvInterpOut, mvInterpIn, mvInterpOut);
}

void Module_Synthese::spreadAndInterpolate(FloatVector const& kernel, float centre, CplxVector& out, int a,
                                           int maxBin)
{
    for (int j = a - 1; j >= 0; --j) {
        out[2 * j] = out[j];
        out[2 * j + 1] = Cplx(0.f, 0.f);
    }
    int const d = kernel.size();
    int const e = std::min(a - 1, maxBin);
    mvInterpIn.resize(d - 1);

    // Warm-up: the mirror image below DC, then the bins before the first
    // output; their outputs are not kept.
    mvInterpOut.resize(d + 2);
    for (int i = 0; i < d + 2; ++i)
        mvInterpOut[i] = grelm::grelm_cplx_class::conj(out[2 * (d + 2 - i)]);
    filterInterpOut(kernel, d + 2);
    int const lead = std::min(d / 2, a);
    mvInterpOut.resize(lead);
    for (int i = 0; i < lead; ++i)
        mvInterpOut[i] = out[2 * i];
    filterInterpOut(kernel, lead);

    int last = -1;
    int const count = e - d / 2 + 1;
    if (count > 0) {
        mvInterpOut.resize(count);
        for (int j = 0; j < count; ++j)
            mvInterpOut[j] = out[2 * (d / 2 + j)];
        filterInterpOut(kernel, count);
        for (int j = 0; j < count; ++j)
            out[2 * j + 1] = mvInterpOut[j];
        last = 2 * (count - 1) + 1;
    }
    // Flush with zeros: the spectrum ends at bin e.
    int const top = std::min(last + 2 * d + 2, 2 * a - 1);
    int const first = last + 2;
    int const tail = first <= top ? (top - first) / 2 + 1 : 0;
    mvInterpOut.resize(tail);
    for (int i = 0; i < tail; ++i)
        mvInterpOut[i] = Cplx(0.f, 0.f);
    filterInterpOut(kernel, tail);
    for (int i = 0; i < tail; ++i)
        out[first + 2 * i] = mvInterpOut[i];

    if (std::fabs(centre - 1.f) > 2 * kFloatEps)
        for (int j = 0; j <= maxBin && j < a; ++j)
            out[2 * j] = out[2 * j] * centre;
}

void Module_Synthese::freqInterpol1(FloatVector const& kernel, CplxVector const& in, CplxVector& out, int maxBin)
{
    int const a = in.size();
    int const d = kernel.size();
    int const e = std::min(a - 1, maxBin);
    auto bin = [&](int k) {
        if (k < 0)
            return -k < a ? grelm::grelm_cplx_class::conj(in[-k]) : Cplx(0.f, 0.f);
        return k <= e ? in[k] : Cplx(0.f, 0.f);
    };
    out.resize(a);
    for (int j = 0; j < a; ++j) {
        Cplx sum(0.f, 0.f);
        for (int m = 0; m < d; ++m)
            sum += kernel[m] * bin(j + d / 2 - m);
        out[j] = sum;
    }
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
