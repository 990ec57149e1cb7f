/*
 * Builds and reads a window's table of peak spectra over a range of slopes, and estimates a peak
 * from three bins. initWindow fills up to K slope entries of M / 2 + 1 bins each. readTable blends
 * two adjacent slope entries and two adjacent oversampled bins, giving a lobe at any offset for
 * getPeakCplx. getAbeSmithEst fits quadratics to log amplitude and phase and hands them to
 * abesmith. abesmith applies the bias coefficients that initBiasCorrection picked for the window
 * type.
 */
#include "analysis/PeakSLInfo2.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "analysis/CartoFreq.h"
#include "grelm/error.h"

namespace {

constexpr int kCoefficientCount = 9;

// Bias-correction coefficients c0 to c8 of the windows that have them.
struct BiasTable {
    lf_WindowType type;
    double c[kCoefficientCount];
};
constexpr BiasTable kBiasTables[] = {
    {lf_Hanning, {0.995354, 0.169257, 1.393056, 0.442406, -0.71798, -0.25162, 0.177511, 0.15812, -0.503299}},
    {lf_Hamming, {0.995258, 0.132051, 1.28509, 0.343335, -0.779015, -0.234583, 0.186698, 0.197343, -0.502182}},
    {lf_Blackman, {0.997809, 0.103745, 1.210194, 0.230884, -0.826779, -0.24622, 0.202421, 0.183014, -0.499939}},
};
static_assert(sizeof(kBiasTables) / sizeof(kBiasTables[0]) == 3);

// The corrected formulas with these coefficients are the plain ones.
constexpr double kNoCorrection[kCoefficientCount] = {1, 0, 1, 0, -1, -0.25, 0.25, 0.25, -0.5};

// The wrap goes through float, so its result carries float precision.
double wrap(double x) { return qvx_internal::wrapRint(static_cast<float>(x)); }

} // namespace

template <class T>
void PeakSLInfo2<T>::initWindow(float const* w, int L, int M, int f, lf_WindowType type, int K, double S,
                                double parameter, fft_list_s* plans)
{
    // A table without entries would be read past its end.
    if (K < 1)
        grelm::GrelmError("PeakSLInfo2::init:: the number of slopes must be at least 1 \n");
    mOversampling = f;
    // With M = N f this is 2 pi / N, one original bin in radians; e.g. N 1024 and f 8 give M 8192
    // and 2 pi / 1024.
    mBinRadians = f * 2 * 3.141592653589793 / M;
    // The FFT size is recovered from the stored half spectrum (4097 bins give 8192), or -1 when
    // nothing is built.
    int const tableSize = mSlopeSpectra.empty() ? -1 : 2 * mSlopeSpectra[0].size() - 2;
    // A nonzero step marks a built table, so identical settings return at once. With S 0 the step
    // stays 0 and the table is rebuilt on every call.
    if (mSlopeStep != 0.0 && L == mWindowLength && type == mWindowType && S == mMaxSlope && tableSize == M)
        return;
    // A built table may not change its FFT size.
    if (!mSlopeSpectra.empty() && tableSize != M) {
        std::fprintf(stderr, "fftSize %d  window.size() %d windowType %d \n", M, L, static_cast<int>(type));
        grelm::GrelmError("PeakSLInfo2::init:: reinit of fftSize  should not happen \n");
    }
    mMaxSlope = std::fabs(S);
    mWindowLength = L;
    initBiasCorrection(type, parameter);
    // Reads are centred here, a quarter of the table, which gives offsets a reach of N / 4
    // original bins either way.
    mCentreBin = M / 4;
    mSlopeSpectra.resize(K);
    mFftBuffer.resize(M);
    mChirp.resize(L);
    mSlopeStep = mMaxSlope / K;
    // The step is S / K, e.g. S 2 and K 4 give 0.5. With a zero step only entry 0 is computed, and
    // slopeEntries then only reads entry 0.
    int const count = mSlopeStep == 0.0 ? 1 : K;
    double sum = 0.0;
    for (int n = 0; n < L; ++n)
        sum += w[n];
    // The window's sum also divides each windowed sample below, so the lobe has unit sum gain.
    mWindowNorm = 2.0 / sum;
    int const half = M / 2 + 1;
    auto* buffer = reinterpret_cast<double*>(mFftBuffer.data());
    for (int k = 0; k < count; ++k) {
        fmlinnt(k * mSlopeStep / L, mChirp);
        // Entry k is the window, normalised by its sum, times the chirp made for slope k times the
        // step over L; the rest up to M is zero.
        for (int n = 0; n < L; ++n)
            mFftBuffer[n] = mChirp[n] * (w[n] / sum);
        for (int n = L; n < M; ++n)
            mFftBuffer[n] = CplxD();
        if (!libfft::complexfft(buffer, buffer, M, 1, plans))
            grelm::GrelmError("fft_vec:: Error in complexfft");
        libfft::phdetrendc(buffer, buffer + 2 * half, buffer, L, M, 1);
        auto& entry = mSlopeSpectra[k];
        entry.resize(half);
        // Only the M / 2 + 1 non-negative bins are kept, narrowed to T.
        for (int m = 0; m < half; ++m)
            entry[m] = Cplx(static_cast<T>(mFftBuffer[m].re), static_cast<T>(mFftBuffer[m].im));
    }
}

template <class T>
void PeakSLInfo2<T>::initBiasCorrection(lf_WindowType type, double parameter)
{
    // An unchanged type returns early, so a Gaussian parameter is checked only when the type
    // changes.
    if (type == mWindowType)
        return;
    mWindowType = type;
    for (auto const& table : kBiasTables)
        if (table.type == type) {
            mBiasCorrection.resize(kCoefficientCount);
            for (int i = 0; i < kCoefficientCount; ++i)
                mBiasCorrection[i] = table.c[i];
            return;
        }
    // Types without a table leave the coefficients empty, which makes abesmith use the plain
    // formulas.
    mBiasCorrection.clear();
    mBiasCorrection.setColumn(false);
    if (type == lf_Gaussian) {
        // Gaussian windows with parameter 7, 8 or 9 (within 0.1) are accepted without
        // coefficients.
        if (std::fabs(parameter - 7) < 0.1 || std::fabs(parameter - 8) < 0.1 || std::fabs(parameter - 9) < 0.1)
            return;
        char text[200];
        std::snprintf(text, sizeof text,
                      "PeakSLInfo2::initBiasCorrection :: Error ::gaussian window with parameter %f is not supported "
                      "for this analysis mode\n",
                      parameter);
        grelm::GrelmError(text);
    }
    grelm::GrelmError(
        "PeakSLInfo2:: initBiasCorrection :: Error ::selected window type is not supported for this anaysis mode\n");
}

template <class T>
void PeakSLInfo2<T>::getAbeSmithEst(double aLow, double aMid, double aHigh, double pLow, double pMid, double pHigh,
                                    int k, double& freq, double& phase, double& amp, double& slope) const
{
    double const d = mBinRadians;
    pLow = wrap(pLow - pMid) + pMid;
    // The neighbours' phases are unwrapped around the middle one so that the fit sees no 2 pi
    // jump.
    pHigh = wrap(pHigh - pMid) + pMid;
    double const A2 = (aLow + aHigh - 2 * aMid) / (2 * d * d);
    double const A1 = (aHigh - aLow) / (2 * d);
    double const P2 = (pLow + pHigh - 2 * pMid) / (2 * d * d);
    // These are second differences over 2 d squared and central differences over 2 d, for three
    // samples spaced d apart.
    double const P1 = (pHigh - pLow) / (2 * d);
    double offset = 0.0, beta = 0.0;
    abesmith(A2, A1, aMid, P2, P1, pMid, 1.0, amp, offset, beta, phase);
    // N is the original FFT size, M / f. Offset d / 2 at bin 10 with N 1024 gives 10.5 / 1024
    // cycles per sample.
    double const N = static_cast<double>(mFftBuffer.size()) / mOversampling;
    freq = (k + offset / d) / N;
    // The slope is beta times the window length over pi.
    slope = mWindowLength * beta / 3.141592653589793;
}

template <class T>
void PeakSLInfo2<T>::abesmith(double A2, double A1, double A0, double P2, double P1, double P0, double scale,
                              double& amp, double& offset, double& beta, double& phase) const
{
    // A log amplitude that is not concave has no vertex, so the bin's own amplitude and phase are
    // returned with zero offset and slope.
    if (A2 >= -1.1920928955078125e-7) {
        beta = 0.0;
        amp = std::exp(A0);
        offset = 0.0;
        phase = P0;
        return;
    }
    // Only a full set of nine coefficients is used; otherwise the plain ones are.
    double const* c = mBiasCorrection.size() == kCoefficientCount ? mBiasCorrection.data() : kNoCorrection;
    // wp is the vertex of the log-amplitude parabola, in radians from bin k.
    double const wp = -A1 / (2 * A2);
    double const D = -4 * (P2 * P2 + A2 * A2);
    double const p = A2 / D;
    double const b = P2 / D;
    double const alpha = -2 * p * (2 * P2 * wp + P1);
    double const L = (A2 * wp + A1) * wp + A0;
    double const F = (P2 * wp + P1) * wp + P0;
    double const g = scale * wp;
    double const b2 = c[3] * g * alpha + c[2] * b;
    double const a2 = (c[1] * g * g + c[0]) * alpha;
    amp = std::exp(c[5] * a2 * a2 / p + L + c[6] * std::log(1 + (b2 / p) * (b2 / p)));
    offset = c[4] * a2 * b2 / p + wp;
    phase = wrap(c[7] * a2 * a2 * b2 / (p * p) + F + c[8] * std::atan(b2 / p));
    beta = b2;
}

template <class T>
void PeakSLInfo2<T>::slopeEntries(double slope, int& lo, int& hi, T& wLo, T& wHi) const
{
    int const count = mSlopeSpectra.size();
    // o is the slope's position among entries. A step of 0.5 and slope 1.3 give o 2.6, entries 2
    // and 3, and weights 0.4 and 0.6. Positions at or past the last entry clamp to it.
    double const o = mSlopeStep > 0.0 ? std::fabs(slope) / mSlopeStep : 0.0;
    double const fl = std::floor(o), ce = std::ceil(o);
    if (ce >= count) {
        lo = hi = count - 1;
        wLo = 1;
        wHi = 0;
    } else if (fl == ce) {
        lo = hi = static_cast<int>(fl);
        wLo = 1;
        wHi = 0;
    } else {
        lo = static_cast<int>(fl);
        hi = static_cast<int>(ce);
        wLo = static_cast<T>(ce - o);
        wHi = static_cast<T>(o - fl);
    }
}

template <class T>
typename PeakSLInfo2<T>::Range& PeakSLInfo2<T>::getPeakCplx(double slope, int first, int last, Range& out) const
{
    return readTable(slope, 0.0, first, last, out);
}

template <class T>
typename PeakSLInfo2<T>::Range& PeakSLInfo2<T>::getPeakCplx(double slope, double x, int first, int last,
                                                            Range& out) const
{
    double const vx = mOversampling * x;
    double const hh = std::nearbyint(vx);
    // x bins become f x table bins.
    return readTable(slope, hh + (vx - hh), first, last, out);
}

template <class T>
typename PeakSLInfo2<T>::Range& PeakSLInfo2<T>::readTable(double slope, double shift, int first, int last,
                                                          Range& out) const
{
    if (mOversampling == 0)
        grelm::GrelmError("Slice<INDEX>:: creating slice with offset 0 is not supported\n");
    int lo, hi;
    T wLo, wHi;
    slopeEntries(slope, lo, hi, wLo, wHi);
    auto const& a = mSlopeSpectra[lo];
    auto const& b = mSlopeSpectra[hi];
    // The table holds non-negative slopes only, and the sign of the slope is applied by
    // conjugation.
    bool const conj = slope >= 0.0;
    for (int j = 0; j <= last - first; ++j) {
        // E.g. centre 2048, f 8, offset -3 and shift 4 give position 2048 - 24 - 4 = 2020.
        double const pos = mCentreBin + (first + j) * mOversampling - shift;
        int const i0 = static_cast<int>(std::floor(pos));
        T const t = static_cast<T>(pos - i0);
        // Between two table bins only when the position is fractional, so
        // that the plain read never touches the bin past the table's end.
        Cplx v = t == 0 ? a[i0] * wLo : (a[i0] * (1 - t) + a[i0 + 1] * t) * wLo;
        if (hi != lo)
            v += t == 0 ? b[i0] * wHi : (b[i0] * (1 - t) + b[i0 + 1] * t) * wHi;
        out[j] = conj ? Cplx(v.re, -v.im) : v;
    }
    return out;
}

// Only the float form is instantiated here, so any other T will not link.
template class PeakSLInfo2<float>;

// The deleter that bindPeakEstimators stores with each estimator pointer in the run record.
void deletePeakSLInfo2(PeakSLInfo2<float>* info) { delete info; }
