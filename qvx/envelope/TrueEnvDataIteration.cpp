/*
 * Estimates the true envelope of one log spectrum. getTrueEnvL sizes the set-up through init, or
 * through automaticOrder for a negative order. It then brings the spectrum to the iteration grid,
 * by peak-preserving decimation or at full resolution and optionally warped, and stores the
 * threshold in mMaxDiff for runPasses. runPasses repeatedly smooths the residual above the
 * envelope and accumulates the cepstrum. synthesize or synthesizeFull turn that cepstrum into
 * envelope and phase values, and publish moves them to the output bins. mEnvBuf and mSavedSpec
 * change roles between steps, so the call order matters.
 */
#include <algorithm>
#include <cmath>
#include <memory>

#include "envelope/TrueEnvData.h"
#include "grelm/Interpolation.h"
#include "grelm/error.h"

namespace grelm::sig_proc {

namespace {

constexpr float kEpsilon = 1.1920929e-07f;

// Height of the parabola through a peak and its two neighbours.
template <class T>
T vertexHeight(T ym, T y0, T yp)
{
    // Example ym = 0, y0 = 2, yp = 1: a = -1.5, b = 0.5, vertex offset p = 1/6, height ≈ 2.042.
    // Callers pass a strict local maximum, so a < 0 and the division is defined.
    T const a = (yp + ym - 2 * y0) / 2;
    T const b = (yp - ym) / 2;
    T const p = b / (-2 * a);
    return y0 + (a * p + b) * p;
}

template <class T>
T maxOf(T const* x, int first, int last)
{
    T best = x[first];
    for (int i = first + 1; i <= last; ++i)
        best = std::max(best, x[i]);
    return best;
}

template <class T>
void raisePeaks(T* r, int size)
{
    // Raises each strict local peak up to index size - 3 to its parabola vertex. r is updated in
    // place from left to right, so a raised value becomes the left neighbour compared for the next
    // bin.
    for (int i = 1; i <= size - 3; ++i)
        if (r[i] > r[i - 1] && r[i] > r[i + 1])
            r[i] = vertexHeight(r[i - 1], r[i], r[i + 1]);
}

template <class T>
void resetView(Container::VectorSlice<T>& view, T* data, int size, bool column)
{
    // The slice is destroyed and reconstructed in place rather than assigned.
    std::destroy_at(&view);
    std::construct_at(&view, data, size, 1, column);
}

} // namespace

// Peak-preserving decimation of the spectrum src (n/2+1 bins) to the
// iteration grid of f2/2+1 points.
template <class T>
void TrueEnvData<T>::decimate(T const* src, int n, int f2)
{
    int const s = f2 / 2 + 1;
    // Each grid point takes q bins, in a block centred on j * q. Example: n = 2048, f2 = 128 gives
    // q = 16 and q2 = 8, and point 3 takes bins 41..56.
    int const q = n / f2;
    int const q2 = q / 2;
    mWork.resize(s);
    T* r = mWork.data();
    r[0] = maxOf(src, 0, q2);
    int kv = f2 / 2;
    // Points from kv on take the block mean instead of the maximum. kv is rint(f2 / 2 *
    // mVoicedLimit) + 1 clamped to [1, f2 / 2], so a limit of 1 keeps the maximum at every point.
    if (mFlags & kMeanAboveVoiced)
        kv = std::max(1, std::min(f2 / 2, static_cast<int>(std::rint(f2 / 2 * mVoicedLimit)) + 1));
    for (int j = 1; j < kv; ++j) {
        int const first = j * q - q2 + 1;
        int const last = j * q + q2;
        if (!(mFlags & kParabolicPeaks)) {
            r[j] = maxOf(src, first, last);
            continue;
        }
        // The parabola uses the block's top bin and its neighbours, which may lie outside the
        // block. A top that is not a strict local peak keeps its sample value.
        int top = first;
        for (int i = first + 1; i <= last; ++i)
            if (src[i] > src[top])
                top = i;
        r[j] = src[top] > src[top - 1] && src[top] > src[top + 1]
                   ? vertexHeight(src[top - 1], src[top], src[top + 1])
                   : src[top];
    }
    for (int j = kv; j < f2 / 2; ++j) {
        T sum = 0;
        for (int i = j * q - q2 + 1; i <= j * q + q2; ++i)
            sum += src[i];
        r[j] = sum / q * 1.1826898f;
    }
    // The last point, like the first, takes the maximum over only its half block.
    r[f2 / 2] = maxOf(src, n / 2 - q2 + 1, n / 2);
}

// Second of two passes: where the low-order envelope of the first pass lies
// more than thr above the spectrum at an outer bin, the spectrum is blended
// towards that envelope across the edge zone. A zone of width 0 is no blend.
template <class T>
void TrueEnvData<T>::rebuildEdges(Vec& rv, int ke, T thr, bool quadratic)
{
    T* r = rv.data();
    T const* a = mSavedSpec.data();
    T const* v1 = mEnvBuf.data();
    int const s = rv.size();
    // r starts as the saved original spectrum, and only the edge zones are overwritten.
    std::copy(a, a + s, r);
    if (ke == 0)
        return;
    T const width = static_cast<T>(ke);
    // Each edge is blended only when the first-pass envelope at its outer bin lies more than thr
    // above the spectrum.
    if (!(v1[0] <= a[0] + thr))
        for (int i = 0; i <= ke; ++i) {
            // Left edge: w runs from 0 to 1 across the zone, from pure envelope at bin 0 to pure
            // spectrum at bin ke. Example: ke = 4, linear, bin 2 gets the average of the two.
            T w = i / width;
            if (quadratic)
                w = w * w;
            r[i] = (1 - w) * v1[i] + w * a[i];
        }
    int const u = s - 1 - ke;
    if (!(v1[s - 1] <= a[s - 1] + thr))
        for (int i = 0; i <= ke; ++i) {
            T w = i / width;
            // The right edge mirrors the left one, going from pure spectrum at u to pure envelope
            // at the last bin; the quadratic form reaches the same ends through w = (1 - i /
            // ke)^2.
            if (quadratic) {
                w = (1 - w) * (1 - w);
                r[u + i] = (1 - w) * v1[u + i] + w * a[u + i];
            } else {
                r[u + i] = (1 - w) * a[u + i] + w * v1[u + i];
            }
        }
}

template <class T>
void TrueEnvData<T>::runPasses(Vec& rv, fft_list_s* list, bool fullResolution)
{
    int const s = rv.size();
    int const m = mOrder;
    // kPresmooth adds a first pass at order m / mPresmoothFactor, reading every
    // mPresmoothFactor-th lifter value; that pass's envelope then feeds the edges of the second
    // pass.
    int const passes = (mFlags & kPresmooth) ? 2 : 1;
    T const thr = mMaxDiff;
    bool const lifter = !mLifter.empty();
    bool const noAcceleration = (mFlags & kNoAcceleration) != 0;
    // ke is the edge zone width. At full resolution it is 2 * mSpecSize / mWinLength (2048 with a
    // 1024 window gives 4); otherwise it is mIterFftSize / (m * mPresmoothFactor) (512 / (40 * 2)
    // = 6). It never exceeds s - 1.
    int ke = fullResolution ? (mWinLength > 0 ? 2 * mSpecSize / mWinLength : 0)
                            : mIterFftSize / (m * mPresmoothFactor);
    ke = std::min(ke, s - 1);
    if (fullResolution)
        mEnvBuf.resize(s);
    for (int p = 0; p < passes; ++p) {
        // Starting above the threshold forces at least one iteration per pass whenever mMaxIter >
        // 0.
        mMaxDiff = thr + 1;
        bool const first = passes == 2 && p == 0;
        int const o = first ? m / mPresmoothFactor : m;
        int const stride = first ? mPresmoothFactor : 1;
        if (first) {
            // The first pass keeps the input spectrum, which rebuildEdges restores for the second
            // pass.
            mSavedSpec = rv;
            mEnvBuf.resize(s);
        } else if (passes == 2 && mMaxIter != 0) {
            rebuildEdges(rv, ke, thr, fullResolution);
        }
        T* r = rv.data();
        // At full resolution the first of two passes doubles the residual in this test, so it
        // keeps iterating until the residual falls to thr / 2.
        for (int it = 0; it < mMaxIter && (fullResolution ? mMaxDiff * (passes - p) : mMaxDiff) > thr; ++it) {
            mCepWork = rv;
            // c becomes the cepstrum of the current residual, the part of the spectrum still above
            // the envelope found so far.
            dct(mCepWork, 1, list);
            T* c = mCepWork.data();
            if (fullResolution || (noAcceleration && !lifter)) {
                if (lifter)
                    for (int k = 0; k <= o; ++k)
                        c[k] = mLifter[k * stride] * c[k];
            } else {
                T g = 1;
                // From the second iteration on, the kept low orders are multiplied by g = total
                // cepstral energy / kept energy, which is at least 1 (or its square root is used).
                // Example: e1 = 4 and e2 = 1 give g = 1.25.
                if (it > 0 && !noAcceleration) {
                    T e1 = 0;
                    T e2 = 0;
                    for (int k = 0; k <= o; ++k)
                        e1 += c[k] * c[k];
                    for (int k = o + 1; k < s; ++k)
                        e2 += c[k] * c[k];
                    g = (e1 + e2) / std::max(e1, kEpsilon);
                    if (mFlags & kSqrtAcceleration)
                        g = std::sqrt(g);
                }
                for (int k = 0; k <= o; ++k)
                    c[k] = lifter ? g * mLifter[k * stride] * c[k] : g * c[k];
            }
            // mCepstrum restarts at each pass's first iteration and sums the kept coefficients, so
            // after the last pass it holds the cepstrum of that pass's whole envelope.
            if (it == 0)
                mCepstrum.resize(o + 1);
            for (int k = 0; k <= o; ++k)
                mCepstrum[k] = it == 0 ? c[k] : mCepstrum[k] + c[k];
            // Zeroing above o and transforming back gives c[i], this step's smooth increment to
            // the log envelope.
            std::fill(c + o + 1, c + s, T(0));
            dct(mCepWork, -1, list);

            T* env = mEnvBuf.data();
            // mEnvBuf receives the running envelope at every bin at full resolution. In a
            // decimated first pass it receives only the two edge zones that rebuildEdges reads.
            if (fullResolution) {
                for (int i = 0; i < s; ++i)
                    env[i] = it == 0 ? c[i] : env[i] + c[i];
            } else if (first) {
                for (int i = 0; i <= ke; ++i) {
                    env[i] = it == 0 ? c[i] : env[i] + c[i];
                    int const up = s - 1 - i;
                    env[up] = it == 0 ? c[up] : env[up] + c[up];
                }
            }

            int lim = s;
            if ((mFlags & kMeanAboveVoiced) && mVoicedLimit < 1)
                lim = std::clamp(static_cast<int>(std::rint(mVoicedLimit * s)), 0, s);
            T diff = 0;
            for (int i = 0; i < lim; ++i) {
                // Subtracting the increment and clipping at 0 keeps only what still lies above the
                // envelope, and its maximum drives the stopping test. Bins from lim on are zeroed
                // and no longer raise the envelope.
                r[i] = std::max(r[i] - c[i], T(0));
                diff = std::max(diff, r[i]);
            }
            std::fill(r + lim, r + s, T(0));
            mMaxDiff = diff;
            // mLastIterations counts the iterations of both passes together.
            ++mLastIterations;
        }
    }
    // With no iteration at all (an iteration limit of 0) the cepstrum is zero.
    if (mCepstrum.size() != m + 1)
        mCepstrum.resize(m + 1);
}

// The envelope c_0 + 2 sum c_k cos(2 pi i k / l) at the l/2+1 points of the
// envelope grid into mEnvBuf, and with kKeepPhase the minimum phase
// -2 sum c_k sin(2 pi i k / l) into mSavedSpec.
template <class T>
void TrueEnvData<T>::synthesize(fft_list_s* list)
{
    int const l = mFftSize;
    int const f2 = mIterFftSize;
    int const m = mOrder;
    // r envelope-grid points fall between neighbouring iteration-grid points; l = 512 with f2 =
    // 128 gives r = 4.
    int const r = l / f2;
    int const h = l / 2;
    bool const phase = (mFlags & kKeepPhase) != 0;
    T* cacc = mCepstrum.data();
    T const scale = T(2) / f2;

    // With equal sizes and no phase, one inverse cosine transform of the zero-padded cepstrum
    // gives all h + 1 envelope points.
    if (r == 1 && !phase) {
        mEnvBuf.resize(h + 1);
        T* v = mEnvBuf.data();
        std::copy(cacc, cacc + m + 1, v);
        std::fill(v + m + 1, v + h + 1, T(0));
        dct(mEnvBuf, -1, list);
    } else if (!phase) {
        // Zoomed synthesis: r inverse transforms of size f2, each shifted by 1/l.
        mCepWork.resize(f2);
        mZoomOut.resize(f2);
        mEnvBuf.resize(h + 1);
        T* x = mCepWork.data();
        std::fill(x, x + f2, T(0));
        // x is a packed real spectrum with real parts at even indices, so 2 * c_k goes to x[2k].
        x[0] = 2 * cacc[0];
        for (int k = 1; k <= m; ++k)
            x[2 * k] = 2 * cacc[k];
        // Each shift s multiplies coefficient k by exp(i 2 pi k / l) once more, so output j of the
        // size-f2 inverse transform is the envelope at l-grid point s + j * r. With r = 4 the
        // shifts fill points 0, 4, 8..., then 1, 5, 9..., and so on.
        for (int s = 0; s < r; ++s) {
            if (s >= 1)
                for (int k = 1; k <= m; ++k) {
                    auto const z = grelm_cplx_class::cplx<T>(x[2 * k], x[2 * k + 1]) * mZoomTwiddle[k];
                    x[2 * k] = z.re;
                    x[2 * k + 1] = z.im;
                }
            // The transform may use its input as scratch; X carries the rotation.
            std::copy(x, x + f2, mZoomOut.begin());
            if (!libfft::realfft(mZoomOut.data(), mZoomOut.data(), f2, -1, plansFor(f2, list)))
                GrelmError("getTrueEnvL:: Error in realfft");
            for (int j = 0; s + j * r <= h; ++j)
                mEnvBuf[s + j * r] = mZoomOut[j];
        }
    } else {
        // With kKeepPhase, a complex transform of (c_0, 2c_1, ..., 2c_m) gives the envelope as its
        // real part and the minimum phase as its imaginary part; the phase goes to mSavedSpec. The
        // twiddles are conjugated for the forward sign, and they are read only when r > 1, which
        // is exactly when subinit built them.
        int const size = r == 1 ? l : f2;
        mCepWork.resize(2 * size);
        mZoomOut.resize(2 * size);
        mEnvBuf.resize(h + 1);
        mSavedSpec.resize(h + 1);
        auto* z = reinterpret_cast<grelm_cplx_class::cplx<T>*>(mCepWork.data());
        std::fill(mCepWork.begin(), mCepWork.end(), T(0));
        z[0] = {cacc[0] * scale, 0};
        for (int k = 1; k <= m; ++k)
            z[k] = {2 * cacc[k] * scale, 0};
        for (int s = 0; s < r; ++s) {
            if (s >= 1)
                for (int k = 1; k <= m; ++k) {
                    auto const t = mZoomTwiddle[k];
                    z[k] = z[k] * grelm_cplx_class::cplx<T>(t.re, -t.im);
                }
            std::copy(mCepWork.begin(), mCepWork.end(), mZoomOut.begin());
            if (!libfft::complexfft(mZoomOut.data(), mZoomOut.data(), size, 1, plansFor(size, list)))
                GrelmError("getTrueEnvL:: Error in complexfft");
            for (int j = 0; s + j * r <= h; ++j) {
                mEnvBuf[s + j * r] = mZoomOut[2 * j];
                mSavedSpec[s + j * r] = mZoomOut[2 * j + 1];
            }
        }
    }
    // Only now is mCepstrum scaled by 2 / f2; the no-phase paths above read it unscaled.
    for (int k = 0; k <= m; ++k)
        cacc[k] = cacc[k] * scale;
}

// Full-resolution result: the accumulated envelope, or with kKeepPhase the
// real and imaginary parts of the transform of the cepstrum.
template <class T>
void TrueEnvData<T>::synthesizeFull(fft_list_s* list)
{
    int const n = mSpecSize;
    int const m = mOrder;
    T* c = mCepstrum.data();
    // At full resolution mEnvBuf already holds the envelope accumulated by runPasses, so without
    // kKeepPhase only the cepstrum is scaled, by 2 / n.
    for (int k = 0; k <= m; ++k)
        c[k] = c[k] * (T(2) / n);
    if (!(mFlags & kKeepPhase))
        return;
    mCepWork.resize(n + 2);
    T* x = mCepWork.data();
    std::fill(x, x + n + 2, T(0));
    x[0] = c[0];
    for (int k = 1; k <= m; ++k)
        x[k] = 2 * c[k];
    if (!libfft::realfft(x, x, n, 1, plansFor(n, list)))
        GrelmError("getTrueEnvL:: Error in realfft");
    mEnvBuf.resize(n / 2 + 1);
    mSavedSpec.resize(n / 2 + 1);
    // In realfft's packed output, x[0] is the DC term and x[1] the Nyquist term, both real, so
    // their phase is 0. Every other bin is x[2k] + i x[2k + 1].
    for (int k = 0; k <= n / 2; ++k) {
        bool const edge = k == 0 || k == n / 2;
        mEnvBuf[k] = k == 0 ? x[0] : (k == n / 2 ? x[1] : x[2 * k]);
        mSavedSpec[k] = edge ? T(0) : x[2 * k + 1];
    }
}

// The envelope grid values (mEnvBuf, and the phase in mSavedSpec) moved to
// the n/2+1 bins on the linear axis.
template <class T>
template <class Out>
void TrueEnvData<T>::publish(Out& out, int n)
{
    bool const phase = (mFlags & kKeepPhase) != 0;
    bool const unwarp = (mFlags & kWarp) && !(mFlags & kStayWarped);
    int const bins = n / 2 + 1;
    int const points = mEnvBuf.size();
    // Fewer grid points than bins means l < n, so the values are interpolated from the decimation
    // abscissas built in init to every bin, and unwarped if needed.
    if (points < bins) {
        out.resize(bins);
        base_algo::interp1m(mDecimIndex, mEnvBuf, mFullIndex, out);
        if (phase) {
            mPhase.resize(bins);
            base_algo::interp1m(mDecimIndex, mSavedSpec, mFullIndex, mPhase);
        }
        if (unwarp) {
            lmel2lin(out, true);
            if (phase)
                lmel2lin(mPhase, true);
        }
    } else if (!unwarp) {
        out = mEnvBuf;
        if (phase)
            mPhase = mSavedSpec;
    } else {
        // At full resolution with warping, reading the warped values at mWarpPos undoes the warp,
        // as lmel2lin does.
        createFreqVectors(bins, true);
        out.resize(bins);
        base_algo::interp1m(mWarpGrid, mEnvBuf, mWarpPos, out);
        if (phase) {
            mPhase.resize(bins);
            base_algo::interp1m(mWarpGrid, mSavedSpec, mWarpPos, mPhase);
        }
    }
    // mPhaseView points into mPhase, so it is rebuilt only after mPhase's last resize; without
    // kKeepPhase, mPhase is emptied.
    if (phase)
        resetView(mPhaseView, mPhase.data(), mPhase.size(), mPhase.isColumn());
    else
        mPhase.resize(0);
}

// The order for a negative requested order: the strongest quefrency K at or
// above 2|order| of the (block-maximum reduced) log spectrum, halved.
template <class T>
void TrueEnvData<T>::automaticOrder(Vec const& spectrum, int order, fft_list_s* list)
{
    int const l = mFftSize;
    int const h = l / 2;
    int const n = mSpecSize;
    int const q = n / l;
    int const q2 = q / 2;
    T const* src = spectrum.data();
    // The spectrum is reduced to l / 2 + 1 block maxima (copied as is when q < 2) and mirrored
    // into an even sequence of length l. Its real FFT is then the real cepstrum, with the values
    // at even indices.
    mEnvBuf.resize(l);
    T* x = mEnvBuf.data();
    for (int j = 0; j <= h; ++j) {
        T v;
        if (q < 2)
            v = src[j];
        else if (j == 0)
            v = maxOf(src, 0, q2);
        else if (j == h)
            v = maxOf(src, n / 2 - q2 + 1, n / 2);
        else
            v = maxOf(src, j * q - q2 + 1, j * q + q2);
        x[j] = v;
        if (j > 0 && j < h)
            x[l - j] = v;
    }
    if (!libfft::realfft(x, x, l, 1, plansFor(l, list)))
        GrelmError("getTrueEnvL:: Error in realfft");
    int const a = std::abs(order);
    int k = 2 * a;
    T best = 0;
    bool found = false;
    // The search covers quefrency bins 2a .. l / 2 - 1 (pos = 2 * bin), and the first bin is
    // always taken. Example: order -5 with l = 512 searches bins 10..255, and a peak at bin 80
    // gives order 40.
    for (int pos = 4 * a; pos <= l - 2; pos += 2)
        if (!found || x[pos] > best) {
            best = x[pos];
            k = pos / 2;
            found = true;
        }
    // If 4a exceeds l - 2, nothing is searched and k stays 2a, so the order becomes a clamped to
    // [1, h - 1]. Example: a = 200 with l = 256 gives 127.
    mOrder = std::max(1, std::min(k / 2, h - 1));
    subinit(mOrder);
}

template <class T>
template <class In, class Out>
int TrueEnvData<T>::getTrueEnvL(In const& in, Out& out, double thresholdDb, int order, fft_list_s* list)
{
    // Clears the previous frame's cepstrum and phase view before any early return, so an early
    // return leaves neither behind.
    mCepstrum.resize(0);
    resetView(mPhaseView, static_cast<T*>(nullptr), 0, false);
    int const size = in.size();
    if (size < 2) {
        out = in;
        return 0;
    }
    int const half = size - 1;
    // half & (half - 1) is zero only for a power of two: 513 input values pass, 512 do not.
    if (half & (half - 1))
        GrelmError("getTrueEnv error:: input vector has to have length 2^N+1 !");
    int const n = 2 * half;
    // Order 0 would leave no cepstrum to smooth with: take the smallest order.
    if (order == 0)
        order = 1;
    init(order, n);
    // The dB threshold is converted to natural-log units by multiplying by ln 10 / 20: 2 dB gives
    // about 0.230.
    T const thr = static_cast<T>(thresholdDb * 0.11512925464970224);
    // A negative order picks its own order when the envelope size allows. With mFftSize below 4,
    // mOrder keeps init's value, which the test below catches.
    if (order < 0 && mFftSize >= 4) {
        mWork = in;
        automaticOrder(mWork, order, list);
    }
    // No cepstral order fits the set-up (two values; order 1 with a tiny window).
    if (mOrder < 1) {
        out = in;
        return 0;
    }

    int const f2 = mIterFftSize;
    bool const full = (mFlags & kFullResolution) != 0;
    bool const warp = (mFlags & kWarp) != 0;
    // Below the spectrum size the iteration works on decimated data: out serves as scratch for the
    // warped copy, and decimate writes the result into mWork. At full resolution mWork is the
    // spectrum itself, with its peaks raised when asked.
    if (!full && f2 < n) {
        out = in;
        if (warp)
            lin2lmel(out, true);
        decimate(out.data(), n, f2);
    } else {
        mWork = in;
        if (mFlags & kParabolicPeaks)
            raisePeaks(mWork.data(), mWork.size());
        if (warp)
            lin2lmel(mWork, true);
    }
    // runPasses reads its threshold from mMaxDiff, so this assignment must come before it.
    mMaxDiff = thr;
    mLastIterations = 0;
    runPasses(mWork, list, full);
    if (full)
        synthesizeFull(list);
    else
        synthesize(list);
    publish(out, n);
    // Returns the order actually used, which may differ from the request because of init's
    // clamping or the automatic search.
    return mOrder;
}

// The class is instantiated with the set-up; these members live here.
template void TrueEnvData<float>::decimate(float const*, int, int);
template void TrueEnvData<float>::rebuildEdges(Vec&, int, float, bool);
template void TrueEnvData<float>::runPasses(Vec&, fft_list_s*, bool);
template void TrueEnvData<float>::synthesize(fft_list_s*);
template void TrueEnvData<float>::synthesizeFull(fft_list_s*);
template void TrueEnvData<float>::automaticOrder(Vec const&, int, fft_list_s*);
template int TrueEnvData<float>::getTrueEnvL(Container::GrelmVectorDC<float> const&, Container::GrelmVector<float>&,
                                             double, int, fft_list_s*);
template int TrueEnvData<float>::getTrueEnvL(Container::GrelmVectorDC<float> const&,
                                             Container::GrelmVectorDC<float>&, double, int, fft_list_s*);

} // namespace grelm::sig_proc
