/*
 * Sets up the true-envelope estimator's sizes and tables and provides its transform helpers. init
 * turns a requested order and spectrum size into an envelope FFT size l and a working order m, and
 * returns early when nothing has changed since the last call. subinit then builds the iteration
 * size f2, the lifter window, the shared twiddle table and the zoom twiddles. createFreqVectors
 * and the resampling pair map spectra onto and back from the log-warped axis, and dct is the
 * cosine transform used by the iteration.
 */
#include "envelope/TrueEnvData.h"

#include <algorithm>
#include <cmath>

#include "grelm/Interpolation.h"
#include "grelm/error.h"

namespace grelm::sig_proc {

namespace {

int nearest(double x) { return static_cast<int>(std::round(x)); }

template <class V>
void fillRamp(V& v, int n, double step)
{
    v.resize(n);
    for (int i = 0; i < n; ++i)
        v[i] = static_cast<typename V::value_type>(i * step);
}

} // namespace

template <class T>
TrueEnvData<T>::TrueEnvData() : mPhaseView(nullptr, 0, 1)
{
}

template <class T>
void TrueEnvData<T>::prepare(int spectrumSize)
{
    int const n = spectrumSize;
    mPlans.resolvePowersOfTwoUpTo(n);
    // Every size below follows from init() with an envelope and an
    // iteration size of at most n, and an order below n / 2.
    int const bins = n / 2 + 1;
    // Every half-spectrum vector fits in n / 2 + 1 values. mCepWork and mZoomOut get 2n + 2
    // because the complex synthesis and synthesizeFull use up to 2l and n + 2 of them.
    for (Vec* v : {&mDecimIndex, &mFullIndex, &mWork, &mSavedSpec, &mInterpOut, &mLifter, &mCepstrum, &mPhase,
                   &mWarpGrid, &mWarpPos})
        v->reserve(bins);
    mEnvBuf.reserve(n + 1);
    mCepWork.reserve(2 * n + 2);
    mZoomOut.reserve(2 * n + 2);
    mTwiddle.reserve(bins);
    mZoomTwiddle.reserve(bins);
}

template <class T>
fft_list_s* TrueEnvData<T>::plansFor(int n, fft_list_s* list) const
{
    fft_list_s* own = mPlans.forSize(n);
    return own ? own : list;
}

// The fraction of the warped axis that a cepstral order keeps.
template <class T>
double TrueEnvData<T>::warpRatio(int n) const
{
    double const half = n / 2.0;
    // Example: n = 1024 with the default break 1000 / 44100 gives c ≈ 23.2 and a ratio of 23.2 *
    // (ln 22.05 + 1) / 512 ≈ 0.186. Once the break reaches half, the ratio is 1.
    double const c = std::min(mWarpBreak * n, half);
    return c * (std::log(half / c) + 1.0) / half;
}

template <class T>
int TrueEnvData<T>::init(int order, int size)
{
    bool const warp = (mFlags & kWarp) != 0;
    int f;
    // With a lifter, the effective order f scales (order - 1) by mLifterScale before the warp
    // ratio; without a lifter only warping changes it.
    if (mLifterType != 0) {
        double const g = (order - 1) * mLifterScale;
        f = warp ? nearest(g * warpRatio(size) + 1) : nearest(g + 1);
    } else {
        f = warp ? nearest((order - 1) * warpRatio(size) + 1) : order;
    }
    // bound is the larger of twice the order and half the window, each capped at size, and l is
    // the smallest power of two of at least 2 that reaches it. Example: order 40, size 2048,
    // window 1024, no lifter or warp: f = 40, bound = max(80, 512) = 512, l = 512, m = min(255,
    // 40) = 40.
    int const bound = std::max(std::min(2 * f, size), std::min(mWinLength, size) / 2);
    int l = 2;
    while (l < bound)
        l *= 2;
    int const m = std::min(l / 2 - 1, f);

    // The cached set-up is kept only when the lifter matches its type and order and size, l, the
    // warp scale and the flags are all unchanged.
    bool const lifterReady = mLifterType != 0
                                 ? mLifterTypeBuilt == mLifterType && mLifter.size() == mOrder + 1
                                 : mLifter.empty();
    if (lifterReady && mOrder == m && mSpecSize == size && mFftSize == l &&
        (!warp || mWarpScale == warpRatio(size)) && mFlags == mFlagsBuilt)
        return m;

    mSpecSize = size;
    mFftSize = l;
    mOrder = m;
    mEnvBuf.resize(l);
    // Decimation indices exist only when the envelope grid is coarser than the spectrum. Grid
    // point j sits at bin j * (size / l), and mFullIndex lists every bin so that publish can
    // interpolate back.
    if (size > l) {
        fillRamp(mDecimIndex, l / 2 + 1, size / l);
        fillRamp(mFullIndex, size / 2 + 1, 1);
    }
    // A negative order leaves m negative and skips subinit here; automaticOrder calls subinit once
    // it has chosen an order.
    if (order >= 1)
        subinit(order);
    return m;
}

template <class T>
void TrueEnvData<T>::subinit(int order)
{
    int const l = mFftSize;
    int f2 = l;
    // Unless kIterateAtEnvelopeSize is set, f2 doubles from 2 until it reaches l or 8 * order.
    // Order 10 with l = 512 gives 128; order 40 gives 512.
    if (!(mFlags & kIterateAtEnvelopeSize)) {
        f2 = 2;
        while (f2 < l && f2 < 8 * order)
            f2 *= 2;
    }
    mIterFftSize = f2;
    mZoomTwiddle.resize(0);

    int const w = mOrder;
    // Types 16 and 3 take the falling half of a four-term cosine window or of a Hamming window
    // spanning 2w points, with k running from w (the peak, angle pi) to 2w (angle 2 pi).
    if ((mLifterType == 16 || mLifterType == 3) && w >= 0) {
        mLifter.resize(w + 1);
        double const theta = 2.0 * M_PI / (2.0 * w);
        for (int j = 0; j <= w; ++j) {
            double const k = w + j;
            if (mLifterType == 16) {
                float const x = static_cast<float>(k * theta);
                mLifter[j] = 0.338946f - 0.481973f * std::cos(x) + 0.161054f * std::cos(2 * x) -
                             0.018027f * std::cos(3 * x);
            } else {
                mLifter[j] = static_cast<T>(0.54 - 0.46 * std::cos(k * theta));
            }
        }
        // Dividing by the first value makes lifter[0] = 1; for the Hamming type, lifter[w] ends at
        // 0.08.
        T const first = mLifter[0];
        for (int j = 0; j <= w; ++j)
            mLifter[j] = mLifter[j] / first;
        mLifterTypeBuilt = mLifterType;
    } else {
        mLifter.resize(0);
        mLifterTypeBuilt = 0;
    }

    int const half = mSpecSize / 2;
    if (mTwiddle.size() < half + 1) {
        // One table for every smaller size: dct reads it with a stride.
        mTwiddle.resize(half + 1);
        float const theta = static_cast<float>(M_PI / half);
        float const s = std::sin(0.5f * theta);
        float const alpha = -2.0f * s * s;
        float const beta = std::sin(theta);
        // Entry 0 holds the recurrence increments alpha = cos(theta) - 1 and beta = sin(theta),
        // not an angle. Entries 1..half are the cos and sin of i * pi / half produced by that
        // recurrence; dct reads only entries from 1 up.
        mTwiddle[0] = {alpha, beta};
        float c = 1;
        float sn = 0;
        for (int i = 1; i <= half; ++i) {
            float const nc = c + (c * alpha - sn * beta);
            float const ns = sn + (sn * alpha + c * beta);
            c = nc;
            sn = ns;
            mTwiddle[i] = {c, sn};
        }
    }
    // Zoom twiddles exp(i 2 pi k / l), for k up to f2 / 2, are built only when the iteration runs
    // below l. Each synthesis shift advances by one of them.
    if (f2 < l) {
        mZoomTwiddle.resize(f2 / 2 + 1);
        float const step = static_cast<float>(2.0 * M_PI / l);
        for (int k = 0; k <= f2 / 2; ++k)
            mZoomTwiddle[k] = {std::cos(step * k), std::sin(step * k)};
    }
    mFlagsBuilt = mFlags;
}

template <class T>
int TrueEnvData<T>::createFreqVectors(int a, bool half)
{
    // The axis is reused whenever the grid already has a points.
    if (mWarpGrid.size() == a)
        return 0;
    // With half, a is a half spectrum of h + 1 bins from an n = 2h spectrum; otherwise a is the
    // full length.
    int const h = half ? a - 1 : a / 2;
    int const n = half ? 2 * a - 2 : a;
    double const c = std::min(mWarpBreak * n, static_cast<double>(h));
    // s is the same ratio as warpRatio(n), and init compares it against its cache.
    double const s = c * (std::log(h / c) + 1.0) / h;
    mWarpScale = s;
    float const cf = static_cast<float>(c);
    fillRamp(mWarpGrid, a, 1);
    mWarpPos.resize(a);
    int const linearEnd = std::min(static_cast<int>(std::floor(c)), h);
    // Below the break c the map is linear, j / s; above it the map is logarithmic, (c / s)(1 +
    // ln(i / c)). The two parts meet at c, and the log part reaches exactly h at i = h, so the end
    // value agrees with the formula.
    for (int j = 0; j <= linearEnd; ++j)
        mWarpPos[j] = static_cast<T>(j / s);
    for (int i = linearEnd + 1; i < h; ++i)
        mWarpPos[i] = static_cast<T>((cf / s) * (1.0f + std::log(static_cast<float>(i) / cf)));
    mWarpPos[h] = static_cast<T>(h);
    // For a full spectrum the upper half mirrors the lower one: bin a - i takes a minus the
    // position of bin i.
    if (!half)
        for (int j = 0; j + 1 < h; ++j)
            mWarpPos[h + 1 + j] = static_cast<T>(a) - mWarpPos[h - 1 - j];
    return 0;
}

// Resamples v in place: its values placed at the abscissas from, read at to.
template <class T>
template <class V>
void TrueEnvData<T>::resampleWarp(V& v, bool half, bool toWarped)
{
    createFreqVectors(v.size(), half);
    mInterpOut.resize(v.size());
    if (toWarped)
        base_algo::interp1m(mWarpPos, v, mWarpGrid, mInterpOut);
    else
        base_algo::interp1m(mWarpGrid, v, mWarpPos, mInterpOut);
    v = mInterpOut;
}

template <class T>
template <class V>
void TrueEnvData<T>::lin2lmel(V& v, bool half)
{
    resampleWarp(v, half, true);
}

template <class T>
template <class V>
void TrueEnvData<T>::lmel2lin(V& v, bool half)
{
    resampleWarp(v, half, false);
}

template <class T>
void TrueEnvData<T>::dct(Vec& v, int mode, fft_list_s* list)
{
    // A cosine transform of the n + 1 values of v, where n is a power of two dividing the twiddle
    // table's half size. Symmetric pairs are folded into a real FFT of size n, and its packed
    // output is unpacked with the odd terms formed by a running sum seeded with s.
    int const n = v.size() - 1;
    T* y = v.data();
    // e is the twiddle stride: with a table for half = 1024 and n = 256, e = 4, and mTwiddle[4j]
    // holds the angle j * pi / 256.
    int const e = (mTwiddle.size() - 1) / n;
    T s = (y[0] - y[n]) / 2;
    y[0] = (y[0] + y[n]) / 2;
    for (int j = 1; j < n / 2; ++j) {
        auto const w = mTwiddle[j * e];
        T const a = y[j];
        T const b = y[n - j];
        T const u = (a + b) / 2;
        T const d = a - b;
        y[j] = u - w.imag() * d;
        y[n - j] = u + w.imag() * d;
        s = s + d * w.real();
    }
    if (!libfft::realfft(y, y, n, 1, plansFor(n, list)))
        GrelmError("dct:: Error in realfft");
    // realfft packs the Nyquist term into y[1]; it moves to y[n] so that y[1] can hold the first
    // odd term.
    y[n] = y[1];
    // Mode 1 leaves the transform unscaled; any other mode scales it by 2 / n, the factor that
    // makes it undo mode 1.
    if (mode == 1) {
        y[1] = s;
        for (int i = 3; i < n; i += 2) {
            s = s - y[i];
            y[i] = s;
        }
        return;
    }
    T const f = T(2) / n;
    y[0] = f * y[0];
    s = f * s;
    y[1] = s;
    for (int i = 2; i <= n; i += 2)
        y[i] = f * y[i];
    for (int i = 3; i < n; i += 2) {
        s = s - f * y[i];
        y[i] = s;
    }
}

// Only float is instantiated, matching the extern declaration in the header.
template class TrueEnvData<float>;
template void TrueEnvData<float>::lin2lmel(Container::GrelmVectorDC<float>&, bool);
template void TrueEnvData<float>::lmel2lin(Container::GrelmVectorDC<float>&, bool);
template void TrueEnvData<float>::lin2lmel(Container::GrelmVector<float>&, bool);
template void TrueEnvData<float>::lmel2lin(Container::GrelmVector<float>&, bool);

} // namespace grelm::sig_proc
