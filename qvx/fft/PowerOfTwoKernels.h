// Kernels of the vector FFT (powers of two, and multiples of four with odd prime factors up
// to 13), written once as templates over a vector-traits type S
// (S::T the sample type, S::V a vector of S::W samples with +, - and *) and compiled once
// per instruction set. Everything here has internal linkage on purpose: a translation unit
// compiled for a wider instruction set must not lend its copy of a helper to the baseline
// code. Include this file only after the intrinsics headers, <type_traits> and
// fft/PrimeRoots.h, and inside the unit's target region; it includes nothing itself.
//
// The complex transform is an autosort (Stockham) decimation in time over split arrays:
// pass after pass reads contiguous inputs and writes contiguous outputs, so no bit
// reversal is needed. Vector kernels start with a pass whose radix equals the vector
// width; it runs across sub-transforms and transposes its results, after which every
// later pass has spans of at least one vector. The real transforms run a complex
// transform of half the size and split or merge its even and odd halves.

// The passes' small helpers must melt into their loops, or their arrays go through memory.
#define LIBFFT_KERNEL_INLINE inline __attribute__((always_inline))

namespace libfft_implementation {
namespace {

// Traits of plain scalar code, used by the scalar kernel set and by the passes of the
// vector sets whose spans are narrower than a vector.
template <class Sample>
struct ScalarTraits {
    using T = Sample;
    using V = Sample;
    static constexpr int W = 1;
    static LIBFFT_KERNEL_INLINE V load(const T* p) { return *p; }
    static LIBFFT_KERNEL_INLINE void store(T* p, V v) { *p = v; }
    static LIBFFT_KERNEL_INLINE V set1(T x) { return x; }
    static LIBFFT_KERNEL_INLINE V reverse(V v) { return v; }
    static LIBFFT_KERNEL_INLINE void deinterleave(const T* p, V& r, V& i)
    {
        r = p[0];
        i = p[1];
    }
    static LIBFFT_KERNEL_INLINE void interleave(T* p, V r, V i)
    {
        p[0] = r;
        p[1] = i;
    }
    static LIBFFT_KERNEL_INLINE void transpose(V*) {}
};

// Where the imaginary block of a split buffer starts. The gap keeps the real and imaginary
// blocks of large power-of-two sizes from sharing low address bits, which would make every
// load wait on the store to the other block (4 KiB aliasing).
LIBFFT_KERNEL_INLINE long imagOffset(long points) { return points + kSplitGap; }

template <class S>
using ScalarOf = ScalarTraits<typename S::T>;

template <class S>
struct SplitIn {
    const typename S::T* re;
    const typename S::T* im;
    SplitIn<ScalarOf<S>> scalar() const { return {re, im}; }
    LIBFFT_KERNEL_INLINE void load(long idx, typename S::V& r, typename S::V& i) const
    {
        r = S::load(re + idx);
        i = S::load(im + idx);
    }
};

template <class S>
struct InterleavedIn {
    const typename S::T* data;
    InterleavedIn<ScalarOf<S>> scalar() const { return {data}; }
    LIBFFT_KERNEL_INLINE void load(long idx, typename S::V& r, typename S::V& i) const { S::deinterleave(data + 2 * idx, r, i); }
};

template <class S>
struct ScaledInterleavedIn {
    const typename S::T* data;
    typename S::T scalarScale;
    typename S::V scale = S::set1(scalarScale);
    ScaledInterleavedIn<ScalarOf<S>> scalar() const { return {data, scalarScale}; }
    LIBFFT_KERNEL_INLINE void load(long idx, typename S::V& r, typename S::V& i) const
    {
        S::deinterleave(data + 2 * idx, r, i);
        r = r * scale;
        i = i * scale;
    }
};

template <class S>
struct SplitOut {
    typename S::T* re;
    typename S::T* im;
    LIBFFT_KERNEL_INLINE void store(long idx, typename S::V r, typename S::V i) const
    {
        S::store(re + idx, r);
        S::store(im + idx, i);
    }
};

template <class S>
struct InterleavedOut {
    typename S::T* data;
    LIBFFT_KERNEL_INLINE void store(long idx, typename S::V r, typename S::V i) const { S::interleave(data + 2 * idx, r, i); }
};

// Interleaved output multiplied by a window given as its even and its odd samples.
template <class S>
struct WindowedInterleavedOut {
    typename S::T* data;
    const typename S::T* even;
    const typename S::T* odd;
    LIBFFT_KERNEL_INLINE void store(long idx, typename S::V r, typename S::V i) const
    {
        S::interleave(data + 2 * idx, r * S::load(even + idx), i * S::load(odd + idx));
    }
};

// Multiplies (r, i) by the stored forward twiddle (wr, wi), or by its conjugate.
template <class S, bool Inverse>
LIBFFT_KERNEL_INLINE void rotate(typename S::V& r, typename S::V& i, typename S::V wr, typename S::V wi)
{
    using V = typename S::V;
    if constexpr (!Inverse) {
        V t = r * wr - i * wi;
        i = r * wi + i * wr;
        r = t;
    } else {
        V t = r * wr + i * wi;
        i = i * wr - r * wi;
        r = t;
    }
}

// Writes a − i·b to (pr, pi) and a + i·b to (qr, qi) in the forward direction, and the
// other way round in the inverse one.
template <class S, bool Inverse>
LIBFFT_KERNEL_INLINE void quarterTurnPair(typename S::V ar, typename S::V ai, typename S::V br, typename S::V bi,
                                          typename S::V& pr, typename S::V& pi, typename S::V& qr, typename S::V& qi)
{
    using V = typename S::V;
    V minusR = ar + bi, minusI = ai - br, plusR = ar - bi, plusI = ai + br;
    if constexpr (!Inverse) {
        pr = minusR;
        pi = minusI;
        qr = plusR;
        qi = plusI;
    } else {
        pr = plusR;
        pi = plusI;
        qr = minusR;
        qi = minusI;
    }
}

template <class S, bool Inverse>
LIBFFT_KERNEL_INLINE void butterfly2(typename S::V* r, typename S::V* i)
{
    using V = typename S::V;
    V dr = r[0] - r[1], di = i[0] - i[1];
    r[0] = r[0] + r[1];
    i[0] = i[0] + i[1];
    r[1] = dr;
    i[1] = di;
}

template <class S, bool Inverse>
LIBFFT_KERNEL_INLINE void butterfly4(typename S::V* r, typename S::V* i)
{
    using V = typename S::V;
    V s0r = r[0] + r[2], s0i = i[0] + i[2];
    V d0r = r[0] - r[2], d0i = i[0] - i[2];
    V s1r = r[1] + r[3], s1i = i[1] + i[3];
    V d1r = r[1] - r[3], d1i = i[1] - i[3];
    r[0] = s0r + s1r;
    i[0] = s0i + s1i;
    r[2] = s0r - s1r;
    i[2] = s0i - s1i;
    quarterTurnPair<S, Inverse>(d0r, d0i, d1r, d1i, r[1], i[1], r[3], i[3]);
}

// Two 4-point transforms of the even and odd inputs, joined by the eighth roots of unity.
template <class S, bool Inverse>
LIBFFT_KERNEL_INLINE void butterfly8(typename S::V* r, typename S::V* i)
{
    using V = typename S::V;
    V er[4] = {r[0], r[2], r[4], r[6]}, ei[4] = {i[0], i[2], i[4], i[6]};
    V orr[4] = {r[1], r[3], r[5], r[7]}, oi[4] = {i[1], i[3], i[5], i[7]};
    butterfly4<S, Inverse>(er, ei);
    butterfly4<S, Inverse>(orr, oi);
    const V h = S::set1(typename S::T(0.70710678118654752440L));
    r[0] = er[0] + orr[0];
    i[0] = ei[0] + oi[0];
    r[4] = er[0] - orr[0];
    i[4] = ei[0] - oi[0];
    if constexpr (!Inverse) {
        V x1 = h * (orr[1] + oi[1]), y1 = h * (oi[1] - orr[1]);
        r[1] = er[1] + x1;
        i[1] = ei[1] + y1;
        r[5] = er[1] - x1;
        i[5] = ei[1] - y1;
        r[2] = er[2] + oi[2];
        i[2] = ei[2] - orr[2];
        r[6] = er[2] - oi[2];
        i[6] = ei[2] + orr[2];
        V x3 = h * (oi[3] - orr[3]), y3 = h * (orr[3] + oi[3]);
        r[3] = er[3] + x3;
        i[3] = ei[3] - y3;
        r[7] = er[3] - x3;
        i[7] = ei[3] + y3;
    } else {
        V x1 = h * (orr[1] - oi[1]), y1 = h * (orr[1] + oi[1]);
        r[1] = er[1] + x1;
        i[1] = ei[1] + y1;
        r[5] = er[1] - x1;
        i[5] = ei[1] - y1;
        r[2] = er[2] - oi[2];
        i[2] = ei[2] + orr[2];
        r[6] = er[2] + oi[2];
        i[6] = ei[2] - orr[2];
        V y3 = h * (orr[3] + oi[3]), x3 = h * (orr[3] - oi[3]);
        r[3] = er[3] - y3;
        i[3] = ei[3] + x3;
        r[7] = er[3] + y3;
        i[7] = ei[3] - x3;
    }
}

// x0 + ω^q·x1 + ω^2q·x2 with ω the third root of unity of the direction.
template <class S, bool Inverse>
LIBFFT_KERNEL_INLINE void butterfly3(typename S::V* r, typename S::V* i)
{
    using V = typename S::V;
    using T = typename S::T;
    const V half = S::set1(T(0.5)), sin60 = S::set1(T(0.86602540378443864676L));
    V sr = r[1] + r[2], si = i[1] + i[2];
    V mr = r[0] - half * sr, mi = i[0] - half * si;
    V dr = sin60 * (r[1] - r[2]), di = sin60 * (i[1] - i[2]);
    r[0] = r[0] + sr;
    i[0] = i[0] + si;
    quarterTurnPair<S, Inverse>(mr, mi, dr, di, r[1], i[1], r[2], i[2]);
}

// The five-point transform with its symmetric pairs (1, 4) and (2, 3) folded.
template <class S, bool Inverse>
LIBFFT_KERNEL_INLINE void butterfly5(typename S::V* r, typename S::V* i)
{
    using V = typename S::V;
    using T = typename S::T;
    const V c1 = S::set1(T(0.30901699437494742410L)), c2 = S::set1(T(-0.80901699437494742410L));
    const V s1 = S::set1(T(0.95105651629515357212L)), s2 = S::set1(T(0.58778525229247312917L));
    V t1r = r[1] + r[4], t1i = i[1] + i[4], t2r = r[2] + r[3], t2i = i[2] + i[3];
    V t3r = r[1] - r[4], t3i = i[1] - i[4], t4r = r[2] - r[3], t4i = i[2] - i[3];
    V a1r = r[0] + c1 * t1r + c2 * t2r, a1i = i[0] + c1 * t1i + c2 * t2i;
    V a2r = r[0] + c2 * t1r + c1 * t2r, a2i = i[0] + c2 * t1i + c1 * t2i;
    V b1r = s1 * t3r + s2 * t4r, b1i = s1 * t3i + s2 * t4i;
    V b2r = s2 * t3r - s1 * t4r, b2i = s2 * t3i - s1 * t4i;
    r[0] = r[0] + t1r + t2r;
    i[0] = i[0] + t1i + t2i;
    quarterTurnPair<S, Inverse>(a1r, a1i, b1r, b1i, r[1], i[1], r[4], i[4]);
    quarterTurnPair<S, Inverse>(a2r, a2i, b2r, b2i, r[2], i[2], r[3], i[3]);
}

// The transform of an odd prime R above 5 with its symmetric pairs (j, R − j) folded, as
// the five-point one; once the loops unroll, every root's index jq mod R is a constant.
template <class S, int R, bool Inverse>
LIBFFT_KERNEL_INLINE void butterflyOddPrime(typename S::V* r, typename S::V* i)
{
    using V = typename S::V;
    using T = typename S::T;
    using Circle = PrimeCircle<R>;
    constexpr int H = Circle::kHalf;
    V tr[H], ti[H], dr[H], di[H];
    V sumR = r[0], sumI = i[0];
    #pragma GCC unroll 8
    for (int j = 1; j <= H; ++j) {
        tr[j - 1] = r[j] + r[R - j];
        ti[j - 1] = i[j] + i[R - j];
        dr[j - 1] = r[j] - r[R - j];
        di[j - 1] = i[j] - i[R - j];
        sumR = sumR + tr[j - 1];
        sumI = sumI + ti[j - 1];
    }
    #pragma GCC unroll 8
    for (int q = 1; q <= H; ++q) {
        const V s1 = S::set1(static_cast<T>(Circle::sine[q]));
        V ar = r[0], ai = i[0], br = s1 * dr[0], bi = s1 * di[0];
        #pragma GCC unroll 8
        for (int j = 1; j <= H; ++j) {
            const V c = S::set1(static_cast<T>(Circle::cosine[j * q % R]));
            ar = ar + c * tr[j - 1];
            ai = ai + c * ti[j - 1];
            if (j > 1) {
                const V s = S::set1(static_cast<T>(Circle::sine[j * q % R]));
                br = br + s * dr[j - 1];
                bi = bi + s * di[j - 1];
            }
        }
        quarterTurnPair<S, Inverse>(ar, ai, br, bi, r[q], i[q], r[R - q], i[R - q]);
    }
    r[0] = sumR;
    i[0] = sumI;
}

// Two 8-point transforms of the even and odd inputs, joined by the sixteenth roots of unity.
template <class S, bool Inverse>
LIBFFT_KERNEL_INLINE void butterfly16(typename S::V* r, typename S::V* i)
{
    using V = typename S::V;
    using T = typename S::T;
    // cos(πk/8); sin(πk/8) is kCos[|4 − k|].
    constexpr long double kCos[8] = {1.0L, 0.92387953251128675613L, 0.70710678118654752440L, 0.38268343236508977173L,
                                     0.0L, -0.38268343236508977173L, -0.70710678118654752440L, -0.92387953251128675613L};
    V er[8], ei[8], orr[8], oi[8];
    #pragma GCC unroll 8
    for (int q = 0; q < 8; ++q) {
        er[q] = r[2 * q];
        ei[q] = i[2 * q];
        orr[q] = r[2 * q + 1];
        oi[q] = i[2 * q + 1];
    }
    butterfly8<S, Inverse>(er, ei);
    butterfly8<S, Inverse>(orr, oi);
    #pragma GCC unroll 8
    for (int k = 1; k < 8; ++k)
        rotate<S, Inverse>(orr[k], oi[k], S::set1(static_cast<T>(kCos[k])), S::set1(static_cast<T>(-kCos[k < 4 ? 4 - k : k - 4])));
    #pragma GCC unroll 8
    for (int k = 0; k < 8; ++k) {
        r[k] = er[k] + orr[k];
        i[k] = ei[k] + oi[k];
        r[k + 8] = er[k] - orr[k];
        i[k + 8] = ei[k] - oi[k];
    }
}

template <class S, int R, bool Inverse>
LIBFFT_KERNEL_INLINE void butterfly(typename S::V* r, typename S::V* i)
{
    if constexpr (R == 2)
        butterfly2<S, Inverse>(r, i);
    else if constexpr (R == 3)
        butterfly3<S, Inverse>(r, i);
    else if constexpr (R == 4)
        butterfly4<S, Inverse>(r, i);
    else if constexpr (R == 5)
        butterfly5<S, Inverse>(r, i);
    else if constexpr (R == 8)
        butterfly8<S, Inverse>(r, i);
    else if constexpr (R == 16)
        butterfly16<S, Inverse>(r, i);
    else
        butterflyOddPrime<S, R, Inverse>(r, i);
}

// Butterfly j of output block k in a pass of radix R: input q sits `stride` points after
// input q − 1, and each but the first is turned by its twiddle when the span is above one.
template <class S, int R, bool Inverse, class In, class Out>
LIBFFT_KERNEL_INLINE void radixStep(In in, Out out, long j, long k, long stride, long span, long length,
                                    const typename S::T* tw)
{
    using V = typename S::V;
    const long idx = j + span * k;
    V r[R], i[R];
    #pragma GCC unroll 16
    for (int q = 0; q < R; ++q)
        in.load(idx + q * stride, r[q], i[q]);
    if (span > 1) {
        #pragma GCC unroll 16
        for (int q = 1; q < R; ++q) {
            const typename S::T* w = tw + 2 * (R - 1) * j + 2 * S::W * (q - 1);
            rotate<S, Inverse>(r[q], i[q], S::load(w), S::load(w + S::W));
        }
    }
    butterfly<S, R, Inverse>(r, i);
    #pragma GCC unroll 16
    for (int p = 0; p < R; ++p)
        out.store(j + span * p + length * k, r[p], i[p]);
}

// One pass of radix R whose span is a multiple of the vector width (or any span for
// scalar traits): input q of output block k sits N/R points after input q − 1.
template <class S, int R, bool Inverse, class In, class Out>
void radixPass(In in, Out out, long points, long span, const typename S::T* tw)
{
    const long stride = points / R, length = R * span, blocks = points / length;
    for (long k = 0; k < blocks; ++k) {
        for (long j = 0; j < span; j += S::W)
            radixStep<S, R, Inverse>(in, out, j, k, stride, span, length, tw);
    }
}

// Calls f(std::integral_constant<int, radix>()) when radix is one of Radices; false otherwise.
template <int... Radices, class F>
LIBFFT_KERNEL_INLINE bool withRadixAmong(int radix, F&& f)
{
    return ((radix == Radices && (f(std::integral_constant<int, Radices>()), true)) || ...);
}

template <class S, bool Inverse, class In, class Out>
void dispatchPass(const RadixStage& stage, In in, Out out, long points, const typename S::T* twiddles)
{
    const typename S::T* tw = twiddles + stage.twiddle;
    auto run = [&](auto radix) { radixPass<S, radix(), Inverse>(in, out, points, stage.span, tw); };
    if (!withRadixAmong<2, 3, 4, 5, 7, 11, 13>(stage.radix, run))
        run(std::integral_constant<int, 8>());
}

// First pass of the vector kernels: radix W with span 1, computed across W neighbouring
// sub-transforms at once; a W×W transpose puts each sub-transform's outputs side by side.
// Sub-transforms left over when their count is not a multiple of W run on scalars.
template <class S, bool Inverse, class In>
void transposingPass(In in, typename S::T* yr, typename S::T* yi, long points)
{
    using V = typename S::V;
    constexpr int W = S::W;
    const long stride = points / W;
    long k = 0;
    for (; k + W <= stride; k += W) {
        V r[W], i[W];
        #pragma GCC unroll 16
        for (int q = 0; q < W; ++q)
            in.load(k + q * stride, r[q], i[q]);
        butterfly<S, W, Inverse>(r, i);
        S::transpose(r);
        S::transpose(i);
        #pragma GCC unroll 16
        for (int l = 0; l < W; ++l) {
            S::store(yr + (k + l) * W, r[l]);
            S::store(yi + (k + l) * W, i[l]);
        }
    }
    using Scalar = ScalarOf<S>;
    for (; k < stride; ++k) {
        typename S::T r[W], i[W];
        for (int q = 0; q < W; ++q)
            in.scalar().load(k + q * stride, r[q], i[q]);
        butterfly<Scalar, W, Inverse>(r, i);
        for (int p = 0; p < W; ++p) {
            yr[k * W + p] = r[p];
            yi[k * W + p] = i[p];
        }
    }
}

// Runs every pass from `in` to `out`; intermediate results alternate between the split
// buffers a (first) and b.
template <class S, bool Inverse, class In, class Out>
void runPasses(const ComplexFftPlan<typename S::T>& plan, In in, Out out, typename S::T* a, typename S::T* b)
{
    using T = typename S::T;
    const long n = plan.points;
    T* cur = a;
    T* other = b;
    int first = 0;
    bool transposed = false;
    if constexpr (S::W > 1) {
        if (plan.transposeFirst) {
            transposingPass<S, Inverse>(in, a, a + imagOffset(n), n);
            transposed = true;
        }
    }
    if (!transposed) {
        if (plan.stageCount == 1) {
            dispatchPass<S, Inverse>(plan.stages[0], in, out, n, plan.twiddles);
            return;
        }
        dispatchPass<S, Inverse>(plan.stages[0], in, SplitOut<S>{a, a + imagOffset(n)}, n, plan.twiddles);
        first = 1;
    }
    for (int st = first; st < plan.stageCount; ++st) {
        const SplitIn<S> from{cur, cur + imagOffset(n)};
        if (st == plan.stageCount - 1) {
            dispatchPass<S, Inverse>(plan.stages[st], from, out, n, plan.twiddles);
        } else {
            dispatchPass<S, Inverse>(plan.stages[st], from, SplitOut<S>{other, other + imagOffset(n)}, n, plan.twiddles);
            T* t = cur;
            cur = other;
            other = t;
        }
    }
}

template <class T>
int passCount(const ComplexFftPlan<T>& plan)
{
    return plan.stageCount + (plan.transposeFirst ? 1 : 0);
}

template <class S>
void complexForward(const ComplexFftPlan<typename S::T>& plan, const typename S::T* in, typename S::T* out,
                    typename S::T* a, typename S::T* b)
{
    runPasses<S, false>(plan, InterleavedIn<S>{in}, InterleavedOut<S>{out}, a, b);
}

template <class S>
void complexInverse(const ComplexFftPlan<typename S::T>& plan, const typename S::T* in, typename S::T* out,
                    typename S::T* a, typename S::T* b, typename S::T scale)
{
    runPasses<S, true>(plan, ScaledInterleavedIn<S>{in, scale}, InterleavedOut<S>{out}, a, b);
}

// Runs step(k) over bins 1 .. half - 1 in vectors of W bins, the last vector ending at
// the middle even where it takes again bins the one before took (each step reads only
// what the passes left, so they get the same values again); returns the first bin left
// to scalars (half when the vectors took them all).
template <int W, class Step>
LIBFFT_KERNEL_INLINE long vectorStepsBelowMiddle(long half, Step step)
{
    long k = 1;
    for (; k + W <= half; k += W)
        step(k);
    if (W > 1 && k < half && half - W >= 1) {
        step(half - W);
        k = half;
    }
    return k;
}

// Bins k and h − k of the real spectrum, X = (xr, xi) and Y = (yr, yi), from bins k and
// h − k of the half-size transform Z, A = (ar, ai) and B = (br, bi): with E = (A + conj B)/2
// and O = (A − conj B)/2i the transforms of the even and odd samples, X = E + W^k·O and
// Y = conj(E − W^k·O). (wr, wi) holds W^k / 2, which also supplies the halving of O;
// `half` is 1/2. Written once for vectors and scalars, so both give the same values.
template <class V>
LIBFFT_KERNEL_INLINE void splitPair(V ar, V ai, V br, V bi, V wr, V wi, V half, V& xr, V& xi, V& yr, V& yi)
{
    V er = half * (ar + br), ei = half * (ai - bi);
    V dr = ar - br, di = ai + bi;
    V orr = wr * di + wi * dr, oi = wi * di - wr * dr;
    xr = er + orr;
    xi = ei + oi;
    yr = er - orr;
    yi = oi - ei;
}

// The reverse of splitPair, scaled: bins k and h − k of Z, times 2·scale, from bins k and
// h − k of the real spectrum, A = (ar, ai) and B = (br, bi); twice is 2·scale.
template <class V>
LIBFFT_KERNEL_INLINE void mergePair(V ar, V ai, V br, V bi, V wr, V wi, V scale, V twice, V& kr, V& ki, V& mr,
                                    V& mi)
{
    V er = scale * (ar + br), ei = scale * (ai - bi);
    V dr = twice * (ar - br), di = twice * (ai + bi);
    V orr = wr * dr + wi * di, oi = wr * di - wi * dr;
    kr = er - oi;
    ki = ei + orr;
    mr = er + oi;
    mi = orr - ei;
}

// Splits the half-size transform Z (zr, zi) into the real spectrum (splitPair), the table
// holding W^k / 2.
template <class S>
LIBFFT_KERNEL_INLINE void splitHalfTransform(const RealFftPlan<typename S::T>& plan, const typename S::T* zr,
                                             const typename S::T* zi, typename S::T* out)
{
    using T = typename S::T;
    using V = typename S::V;
    constexpr int W = S::W;
    const long h = plan.half.points;
    const T z0r = zr[0], z0i = zi[0];
    out[0] = z0r + z0i;
    out[1] = z0r - z0i;
    const long half = h / 2;
    const V vhalf = S::set1(T(0.5));
    auto vectorStep = [&](long k) __attribute__((always_inline)) {
        const long m = h - k - W + 1;
        V ar = S::load(zr + k), ai = S::load(zi + k);
        V br = S::reverse(S::load(zr + m)), bi = S::reverse(S::load(zi + m));
        V xr, xi, yr, yi;
        splitPair(ar, ai, br, bi, S::load(plan.postRe + k), S::load(plan.postIm + k), vhalf, xr, xi, yr, yi);
        S::interleave(out + 2 * k, xr, xi);
        S::interleave(out + 2 * m, S::reverse(yr), S::reverse(yi));
    };
    for (long k = vectorStepsBelowMiddle<W>(half, vectorStep); k < half; ++k) {
        const long m = h - k;
        splitPair(zr[k], zi[k], zr[m], zi[m], plan.postRe[k], plan.postIm[k], T(0.5), out[2 * k], out[2 * k + 1],
                  out[2 * m], out[2 * m + 1]);
    }
    out[2 * half] = zr[half];
    out[2 * half + 1] = -zi[half];
}

template <class S>
void realForward(const RealFftPlan<typename S::T>& plan, const typename S::T* in, typename S::T* out,
                 typename S::T* a, typename S::T* b)
{
    using T = typename S::T;
    const long h = plan.half.points;
    T* z = (passCount(plan.half) % 2 == 1) ? a : b;
    runPasses<S, false>(plan.half, InterleavedIn<S>{in}, SplitOut<S>{z, z + imagOffset(h)}, a, b);
    splitHalfTransform<S>(plan, z, z + imagOffset(h), out);
}

// Bins k … k + W − 1 of an interleaved spectrum; with Turned each first turned by
// (c, s)[k − 1] as x·c − y·s, x·s + y·c.
template <class S, bool Turned>
LIBFFT_KERNEL_INLINE void loadBins(const typename S::T* in, long k, const typename S::T* tc, const typename S::T* ts,
                                   typename S::V& r, typename S::V& i)
{
    using V = typename S::V;
    S::deinterleave(in + 2 * k, r, i);
    if constexpr (Turned) {
        const V c = S::load(tc + k - 1), s = S::load(ts + k - 1);
        const V t = r * c - i * s;
        i = r * s + i * c;
        r = t;
    }
}

// The reverse of splitHalfTransform, scaled by `scale` (1/n), into Z (zr, zi) of half the
// size; an unscaled inverse transform of Z then gives the even and odd samples
// interleaved. With Turned, bins 1 … h − 1 are turned as they are read (loadBins).
template <class S, bool Turned>
LIBFFT_KERNEL_INLINE void mergeHalfTransform(const RealFftPlan<typename S::T>& plan, const typename S::T* in,
                                             typename S::T scale, const typename S::T* tc,
                                             const typename S::T* ts, typename S::T* zr, typename S::T* zi)
{
    using T = typename S::T;
    using V = typename S::V;
    using Scalar = ScalarOf<S>;
    constexpr int W = S::W;
    const long h = plan.half.points;
    const T twice = scale + scale;
    zr[0] = scale * (in[0] + in[1]);
    zi[0] = scale * (in[0] - in[1]);
    const long half = h / 2;
    const V vs = S::set1(scale), v2s = S::set1(twice);
    auto vectorStep = [&](long k) __attribute__((always_inline)) {
        const long m = h - k - W + 1;
        V ar, ai, br, bi;
        loadBins<S, Turned>(in, k, tc, ts, ar, ai);
        loadBins<S, Turned>(in, m, tc, ts, br, bi);
        V kr, ki, mr, mi;
        mergePair(ar, ai, S::reverse(br), S::reverse(bi), S::load(plan.postRe + k), S::load(plan.postIm + k), vs,
                  v2s, kr, ki, mr, mi);
        S::store(zr + k, kr);
        S::store(zi + k, ki);
        S::store(zr + m, S::reverse(mr));
        S::store(zi + m, S::reverse(mi));
    };
    for (long k = vectorStepsBelowMiddle<W>(half, vectorStep); k < half; ++k) {
        const long m = h - k;
        T ar, ai, br, bi;
        loadBins<Scalar, Turned>(in, k, tc, ts, ar, ai);
        loadBins<Scalar, Turned>(in, m, tc, ts, br, bi);
        mergePair(ar, ai, br, bi, plan.postRe[k], plan.postIm[k], scale, twice, zr[k], zi[k], zr[m], zi[m]);
    }
    T xr, xi;
    loadBins<Scalar, Turned>(in, half, tc, ts, xr, xi);
    zr[half] = twice * xr;
    zi[half] = -twice * xi;
}

// The inverse real transform through mergeHalfTransform; with a window (we, wo: its even
// and odd samples) each sample is multiplied by it as it is written.
template <class S, bool Turned>
void realInverseOf(const RealFftPlan<typename S::T>& plan, const typename S::T* in, typename S::T* out,
                   typename S::T* a, typename S::T* b, typename S::T scale, const typename S::T* tc,
                   const typename S::T* ts, const typename S::T* we = nullptr, const typename S::T* wo = nullptr)
{
    using T = typename S::T;
    const long h = plan.half.points;
    T* zr = a;
    T* zi = a + imagOffset(h);
    mergeHalfTransform<S, Turned>(plan, in, scale, tc, ts, zr, zi);
    if (we)
        runPasses<S, true>(plan.half, SplitIn<S>{zr, zi}, WindowedInterleavedOut<S>{out, we, wo}, b, a);
    else
        runPasses<S, true>(plan.half, SplitIn<S>{zr, zi}, InterleavedOut<S>{out}, b, a);
}

template <class S>
void realInverse(const RealFftPlan<typename S::T>& plan, const typename S::T* in, typename S::T* out,
                 typename S::T* a, typename S::T* b, typename S::T scale)
{
    realInverseOf<S, false>(plan, in, out, a, b, scale, nullptr, nullptr);
}

template <class S>
void realInverseTurned(const RealFftPlan<typename S::T>& plan, const typename S::T* in, typename S::T* out,
                       typename S::T* a, typename S::T* b, typename S::T scale, const typename S::T* turnCos,
                       const typename S::T* turnSin, const typename S::T* windowEven, const typename S::T* windowOdd)
{
    realInverseOf<S, true>(plan, in, out, a, b, scale, turnCos, turnSin, windowEven, windowOdd);
}

template <class S>
constexpr FftKernels<typename S::T> kernelSet()
{
    return FftKernels<typename S::T>{S::W, &complexForward<S>, &complexInverse<S>, &realForward<S>,
                                     &realInverse<S>, &realInverseTurned<S>};
}

} // namespace
} // namespace libfft_implementation

#undef LIBFFT_KERNEL_INLINE
