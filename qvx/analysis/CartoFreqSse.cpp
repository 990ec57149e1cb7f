// The vector-unit forms of the spectrum conversions: four bins a step, bin 0
// as lane 0 of the first step (then rewritten by the DC rule). The window and
// advance terms are accumulated in the same order as the portable form, so
// the two differ only by the arctangent and the wrap's rounding of halves.

#include <emmintrin.h>

#include <cfloat>
#include <cmath>
#include <cstdint>

#include "analysis/CartoFreq.h"
#include "grelm/LangMessages.h"

namespace {

constexpr double kTwoPi = 6.283185307179586;

// Vector paths need n a multiple of 8, so that n / 2 bins split into whole steps of four, and each
// given buffer 16-byte aligned for the aligned loads and stores; a null pointer passes. n = 12
// gives 6 bins and takes the portable form.
bool vectorUsable(int n, void const* a, void const* b, void const* c = nullptr, void const* d = nullptr)
{
    auto aligned = [](void const* p) { return p == nullptr || (reinterpret_cast<std::uintptr_t>(p) & 15) == 0; };
    return n >= 8 && n % 8 == 0 && aligned(a) && aligned(b) && aligned(c) && aligned(d);
}

inline __m128 signBits(__m128 v) { return _mm_and_ps(v, _mm_set1_ps(-0.0f)); }
inline __m128 absolute(__m128 v) { return _mm_andnot_ps(_mm_set1_ps(-0.0f), v); }
// Mask lanes are all ones or all zeros, so each lane takes either a's bits or b's.
inline __m128 select(__m128 mask, __m128 a, __m128 b) { return _mm_or_ps(_mm_and_ps(mask, a), _mm_andnot_ps(mask, b)); }

// Arctangent of y/x over four quadrants by a rational fit of atan on [-1, 1].
__m128 atan2v(__m128 y, __m128 x)
{
    __m128 const ay = absolute(y), ax = absolute(x);
    // Where |y| <= |x| the fit runs on y / x; elsewhere it runs on -x / y, which also lies in [-1,
    // 1], and the result is then offset by pi/2.
    __m128 const inner = _mm_cmple_ps(ay, ax);
    __m128 const num = select(inner, y, _mm_xor_ps(x, _mm_set1_ps(-0.0f)));
    __m128 den = select(inner, x, y);
    // A denominator below FLT_MIN in size, as at x = y = 0, becomes FLT_MIN with its own sign, so
    // the quotient stays finite; at the origin z and the result are 0.
    __m128 const tiny = _mm_cmplt_ps(absolute(den), _mm_set1_ps(FLT_MIN));
    den = select(tiny, _mm_or_ps(_mm_set1_ps(FLT_MIN), signBits(den)), den);
    __m128 const z = _mm_div_ps(num, den);
    __m128 const r = _mm_mul_ps(z, z);
    auto quad = [&](float b, float c) { return _mm_add_ps(_mm_mul_ps(_mm_add_ps(r, _mm_set1_ps(b)), r), _mm_set1_ps(c)); };
    __m128 t = _mm_mul_ps(_mm_mul_ps(_mm_set1_ps(0.0025736135f), r), quad(1.1907636f, 2.4787807f));
    t = _mm_mul_ps(_mm_mul_ps(t, quad(-2.154753f, 4.70582f)), quad(-4.877095f, 6.6592264f));
    __m128 const poly = _mm_mul_ps(z, _mm_add_ps(_mm_set1_ps(1.0f), _mm_mul_ps(r, _mm_add_ps(_mm_set1_ps(-0.33333018f), t))));
    __m128 const sy = signBits(y);
    // Inner lanes left of the y axis add pi with y's sign, and outer lanes add pi/2 with y's sign.
    // For y = 1, x = -1: inner, z = -1, poly ≈ -pi/4, plus pi gives 3pi/4. For y = 2, x = 1:
    // outer, z = -0.5, poly ≈ -0.464, plus pi/2 gives ≈ 1.107.
    __m128 const left = _mm_cmplt_ps(x, _mm_setzero_ps());
    __m128 const addInner = _mm_and_ps(left, _mm_or_ps(_mm_set1_ps(3.1415927f), sy));
    __m128 const addOuter = _mm_or_ps(_mm_set1_ps(1.5707964f), sy);
    return _mm_add_ps(poly, select(inner, addInner, addOuter));
}

// x - 2 pi round(x / 2 pi), halves away from zero.
__m128 wrapv(__m128 x)
{
    __m128 const v = _mm_mul_ps(x, _mm_set1_ps(0.15915494f));
    // The conversion rounds by the current mode, halves to even by default, and the next steps
    // move an exact half away from zero. For v = 2.5 it rounds to 2, d = 0.5 has v's sign, so r
    // becomes 3. For v = 3.5 it rounds to 4, d = -0.5, and r stays 4.
    __m128 r = _mm_cvtepi32_ps(_mm_cvtps_epi32(v));
    __m128 const d = _mm_sub_ps(v, r);
    __m128 const half = _mm_cmpeq_ps(absolute(d), _mm_set1_ps(0.5f));
    __m128 const sameSign = _mm_cmpeq_ps(signBits(d), signBits(v));
    r = select(_mm_and_ps(half, sameSign), _mm_add_ps(r, _mm_add_ps(d, d)), r);
    return _mm_sub_ps(x, _mm_mul_ps(r, _mm_set1_ps(6.2831855f)));
}

// Bins k to k + 3 of a packed spectrum as real and imaginary lanes.
inline void loadBins(float const* x, int k, __m128& re, __m128& im)
{
    // Each load holds two interleaved (real, imaginary) pairs: even lanes are the reals, odd lanes
    // the imaginaries. With k a multiple of 4, x + 2k keeps x's 16-byte alignment.
    __m128 const a = _mm_load_ps(x + 2 * k);
    __m128 const b = _mm_load_ps(x + 2 * k + 4);
    re = _mm_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0));
    im = _mm_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1));
}

inline void storePairs(float* out, int k, __m128 amp, __m128 pha)
{
    // Interleaves back into (amplitude, phase) pairs in the input's layout.
    _mm_store_ps(out + 2 * k, _mm_unpacklo_ps(amp, pha));
    _mm_store_ps(out + 2 * k + 4, _mm_unpackhi_ps(amp, pha));
}

// The usual sum of squares, or, where it passes the largest float while both
// parts are finite, the larger part times the root of 1 plus the square of
// their ratio: a spectrum that fits in floats keeps a finite magnitude.
inline __m128 magnitude(__m128 re, __m128 im)
{
    __m128 const plain = _mm_sqrt_ps(_mm_add_ps(_mm_mul_ps(re, re), _mm_mul_ps(im, im)));
    __m128 const largest = _mm_set1_ps(FLT_MAX);
    __m128 const ar = absolute(re), ai = absolute(im);
    __m128 const big = _mm_max_ps(ar, ai);
    // Only lanes whose squares overflowed while the larger part stays finite are rescaled, and a
    // NaN part fails both tests. For re = im = 2e38, plain is inf, but 2e38 × sqrt(2) ≈ 2.83e38.
    __m128 const over = _mm_and_ps(_mm_cmpgt_ps(plain, largest), _mm_cmple_ps(big, largest));
    if (_mm_movemask_ps(over) == 0)
        return plain;
    __m128 const ratio = _mm_div_ps(_mm_min_ps(ar, ai), big);
    __m128 const scaled = _mm_mul_ps(big, _mm_sqrt_ps(_mm_add_ps(_mm_set1_ps(1.0f), _mm_mul_ps(ratio, ratio))));
    return select(over, scaled, plain);
}

} // namespace

bool cartofreqVS(int windowLength, int n, double sampleRate, float const* x, double hop, float* ap, float* freq,
                 float* prev, grelm::true_tag)
{
    if (!vectorUsable(n, x, ap, freq, prev))
        return cartofreqVS(windowLength, n, sampleRate, x, hop, ap, freq, prev, grelm::false_tag{});
    // A zero or NaN hop would make c1 infinite or NaN, so the run stops with the message.
    if (hop == 0.0 || std::isnan(hop))
        MessageDie("\n*** ERROR: %s\n", LookupMessage("analyse-fft:inputstep0"));
    // c1 turns a phase advance over one hop (radians) into Hz, and c2 turns Hz back.
    __m128 const c1 = _mm_set1_ps(static_cast<float>(sampleRate / (kTwoPi * hop)));
    __m128 const c2 = _mm_set1_ps(static_cast<float>(kTwoPi * hop / sampleRate));
    // The expected advance per bin over one hop; e accumulates it, so bin k has about k × w.
    float const w = static_cast<float>(kTwoPi * hop / n);
    float const delta = qvx_internal::windowCentreStep(windowLength, n);
    int const half = n / 2;
    // In the loop, bin 0's lane reads x[1], the Nyquist value, as an imaginary part, and the loop
    // rewrites prev[0]; these values are kept for the fix-up after it.
    float const dc = x[0], nyquist = x[1], prev0 = prev[0], prevN = prev[half];
    int zeroMask = 0;
    float g = 0.0f, e = 0.0f;
    alignas(16) float gl[4], el[4];
    for (int k = 0; k < half; k += 4) {
        for (int lane = 0; lane < 4; ++lane) {
            // Bin 0 keeps g = e = 0. Each later bin adds delta to g, brought back once it passes
            // 2pi, and adds w to e, which never wraps. With delta = 0.5, the first step gets g =
            // 0, 0.5, 1, 1.5.
            if (k + lane > 0) {
                g += delta;
                if (static_cast<double>(g) > kTwoPi)
                    g = static_cast<float>(g - kTwoPi);
                e += w;
            }
            gl[lane] = g;
            el[lane] = e;
        }
        __m128 re, im;
        loadBins(x, k, re, im);
        __m128 const amp = magnitude(re, im);
        __m128 const live = _mm_cmpgt_ps(amp, _mm_setzero_ps());
        // Marks lanes whose amplitude is not above 0; mask 14 leaves out lane 0 of the first step,
        // bin 0.
        zeroMask |= (~_mm_movemask_ps(live) & 15) & (k == 0 ? 14 : 15);
        __m128 const gv = _mm_load_ps(gl), ev = _mm_load_ps(el);
        __m128 const phi = select(live, _mm_add_ps(atan2v(im, re), gv), gv);
        __m128 const pv = _mm_load_ps(prev + k);
        // The advance since prev, less e, is wrapped and e added back, so the frequency is found
        // around the bin's expected advance, then scaled to Hz.
        __m128 const f = _mm_mul_ps(_mm_add_ps(wrapv(_mm_sub_ps(_mm_sub_ps(phi, pv), ev)), ev), c1);
        // The new phase is prev plus the advance that f stands for, wrapped; it is both the output
        // phase and the next frame's prev.
        __m128 const psi = wrapv(_mm_add_ps(_mm_mul_ps(f, c2), pv));
        storePairs(ap, k, amp, psi);
        _mm_store_ps(freq + k, f);
        _mm_store_ps(prev + k, psi);
    }
    prev[0] = prev0;
    qvx_internal::realPair(dc, ap);
    qvx_internal::realPair(nyquist, ap + n);
    freq[0] = 0.0f;
    // ap[n + 1], written by realPair, is given as the Nyquist phase with the saved prev, and then
    // becomes that bin's prev.
    freq[half] = qvx_internal::nyquistFrequency(sampleRate, ap[n + 1], prevN);
    prev[half] = ap[n + 1];
    // True when any bin from 1 to n / 2 - 1 had no amplitude.
    return zeroMask != 0;
}

void carToPol(int n, float const* x, float* ap, grelm::true_tag)
{
    if (!vectorUsable(n, x, ap))
        return carToPol(n, x, ap, grelm::false_tag{});
    float const dc = x[0], nyquist = x[1];
    for (int k = 0; k < n / 2; k += 4) {
        __m128 re, im;
        loadBins(x, k, re, im);
        __m128 const amp = magnitude(re, im);
        __m128 const none = _mm_cmpeq_ps(amp, _mm_setzero_ps());
        // The phase is cleared to 0 where the amplitude is exactly 0.
        storePairs(ap, k, amp, _mm_andnot_ps(none, atan2v(im, re)));
    }
    // DC and Nyquist go through the portable form as a two-point spectrum and are copied to
    // ap[0..1] and ap[n..n+1].
    float const two[2] = {dc, nyquist};
    float pairs[4];
    carToPol(2, two, pairs, grelm::false_tag{});
    for (int i = 0; i < 2; ++i) {
        ap[i] = pairs[i];
        ap[n + i] = pairs[2 + i];
    }
}

void carToAmpP0(int n, float const* x, float* ap, grelm::true_tag)
{
    if (!vectorUsable(n, x, ap))
        return carToAmpP0(n, x, ap, grelm::false_tag{});
    float const dc = x[0], nyquist = x[1];
    for (int k = 0; k < n / 2; k += 4) {
        __m128 re, im;
        loadBins(x, k, re, im);
        storePairs(ap, k, magnitude(re, im), _mm_setzero_ps());
    }
    ap[0] = std::fabs(dc);
    ap[1] = 0.0f;
    ap[n] = std::fabs(nyquist);
    ap[n + 1] = 0.0f;
}

void carToAmpNP(int count, float const* x, float* amp, grelm::true_tag)
{
    // Size 8 makes vectorUsable test alignment only, so count need not be a multiple of 4.
    if (count < 1 || !vectorUsable(8, x, amp))
        return carToAmpNP(count, x, amp, grelm::false_tag{});
    float const dc = x[0];
    int k = 0;
    // Whole steps of four first, then the rest bin by bin: count = 10 does bins 0 to 7 here and
    // bins 8 and 9 below.
    for (; k + 4 <= count; k += 4) {
        __m128 re, im;
        loadBins(x, k, re, im);
        _mm_store_ps(amp + k, magnitude(re, im));
    }
    for (; k < count; ++k)
        amp[k] = qvx_internal::binMagnitude(x[2 * k], x[2 * k + 1]);
    // Bin 0's lane took x[1] as an imaginary part, so DC gets the size of x[0] alone.
    amp[0] = std::fabs(dc);
}
