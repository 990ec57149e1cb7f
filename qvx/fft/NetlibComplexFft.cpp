#include "fft/NetlibComplexFft.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "fft/NetlibButterflies.h"
#include "fft/NetlibFactors.h"

namespace libfft_implementation::netlib {

namespace {

constexpr int kComplexTrials[] = {3, 4, 2, 5};

template <class T>
inline Cx<T> load(const T* p, long idx)
{
    return {p[2 * idx], p[2 * idx + 1]};
}

template <class T>
inline void store(T* p, long idx, Cx<T> v)
{
    p[2 * idx] = v.r;
    p[2 * idx + 1] = v.i;
}

template <class T>
constexpr T kTwoPi = T(6.283185307179586);

// The butterfly of (k, i) in a pass of radix P over complex points: inputs
// cc[i + ido·(j + P·k)], outputs ch[i + ido·(k + l1·q)], each multiplied by the twiddle of
// (q, i) when Twiddled. Sub-block q − 1 of the factor's twiddles holds the pairs for
// i = 0 … ido − 1.
template <int P, bool Forward, bool Twiddled, class T>
inline __attribute__((always_inline)) void butterfly(int i, int k, int ido, int l1, const T* cc, T* ch,
                                                     const T* wa)
{
    Cx<T> z[P], u[P];
    #pragma GCC unroll 16
    for (int j = 0; j < P; ++j)
        z[j] = load(cc, i + static_cast<long>(ido) * (j + static_cast<long>(P) * k));
    smallDft<P, Forward>(z, u);
    store(ch, i + static_cast<long>(ido) * k, u[0]);
    #pragma GCC unroll 16
    for (int q = 1; q < P; ++q) {
        Cx<T> v = u[q];
        if constexpr (Twiddled) {
            const Cx<T> w = load(wa, static_cast<long>(q - 1) * ido + i);
            v = times(v, w.r, Forward ? -w.i : w.i);
        }
        store(ch, i + static_cast<long>(ido) * (k + static_cast<long>(l1) * q), v);
    }
}

// A pass of radix P. The twiddles of i = 0 are 1, which the last pass (ido = 1) has only.
template <int P, bool Forward, class T>
void pass(int ido, int l1, const T* cc, T* ch, const T* wa)
{
    for (int k = 0; k < l1; ++k) {
        butterfly<P, Forward, false>(0, k, ido, l1, cc, ch, wa);
        for (int i = 1; i < ido; ++i)
            butterfly<P, Forward, true>(i, k, ido, l1, cc, ch, wa);
    }
}

// A pass of an odd prime radix p: a direct DFT over inputs paired into sums and
// differences (in place: the input is dead after the pass). Its unit roots are the first
// pairs of the factor's sub-blocks (pair 0 of sub-block m − 1 holds exp(2πi·m/p)), so its
// twiddles start at pair 1.
template <bool Forward, class T>
void generalPass(int p, int ido, int l1, T* cc, T* ch, const T* wa)
{
    const long stride = 2L * ido;
    const T* roots = wa - 2L * ido;
    const int half = (p - 1) / 2;
    auto put = [&](int k, int i, int q, Cx<T> v) {
        if (q > 0 && i > 0) {
            const Cx<T> w = load(wa, static_cast<long>(q - 1) * ido + i);
            v = times(v, w.r, Forward ? -w.i : w.i);
        }
        store(ch, i + static_cast<long>(ido) * (k + static_cast<long>(l1) * q), v);
    };
    for (int k = 0; k < l1; ++k) {
        for (int i = 0; i < ido; ++i) {
            T* z = cc + 2 * (i + static_cast<long>(ido) * p * k);
            T sum[2], a[2], b[2];
            formPairs<T, 2>(p, z, stride, sum);
            put(k, i, 0, {sum[0], sum[1]});
            for (int q = 1; q <= half; ++q) {
                rotatedSums<T, 2>(p, z, stride, z, roots, ido, q, a, b);
                // forward: u_q = a − i·b, u_{p−q} = a + i·b; backward the other way round
                const Cx<T> minus{a[0] + b[1], a[1] - b[0]}, plus{a[0] - b[1], a[1] + b[0]};
                put(k, i, q, Forward ? minus : plus);
                put(k, i, p - q, Forward ? plus : minus);
            }
        }
    }
}

// `values` values from `in` to `to`, each multiplied by scale unless it is 1; the two may
// be the same array.
template <class T>
void copyScaled(const T* in, T* to, long values, T scale)
{
    if (scale != T(1)) {
        for (long i = 0; i < values; ++i)
            to[i] = in[i] * scale;
    } else if (in != to) {
        std::copy(in, in + values, to);
    }
}

// Copies the input where the passes start, multiplied by `scale` unless it is 1: in `out`
// for an even number of passes and in the table's scratch for an odd one, so that the last
// pass writes `out` and no copy follows it.
template <bool Forward, class T>
void transform(int n, const T* in, T* out, T* table, const int* factors, T scale)
{
    const int nf = factors[1];
    T* cur = nf % 2 == 0 ? out : table;
    T* other = nf % 2 == 0 ? table : out;
    copyScaled(in, cur, 2L * n, scale);
    const T* wa = table + 2L * n;
    const PassShapes shapes(factors);
    for (int kf = 0; kf < nf; ++kf) {
        const int p = factors[2 + kf];
        const int l1 = shapes.before[kf], ido = shapes.after[kf];
        const bool unrolled = withUnrolledRadix(p, [&](auto radix) { pass<radix(), Forward>(ido, l1, cur, other, wa); });
        if (!unrolled)
            generalPass<Forward>(p, ido, l1, cur, other, wa);
        T* t = cur;
        cur = other;
        other = t;
        wa += 2L * (p - 1) * ido;
    }
}

} // namespace

template <class T>
void zffti(int n, T*& table, int*& factors)
{
    int local[kFactorTableSize];
    const int nf = factorize(n, local, kComplexTrials, 4);
    table = new T[4L * n];
    factors = new int[kFactorTableSize];
    std::memcpy(factors, local, sizeof local);
    T* wa = table + 2L * n;
    const T h = kTwoPi<T> / static_cast<T>(n);
    long pos = 0;
    int l1 = 1;
    for (int k = 0; k < nf; ++k) {
        const int p = factors[2 + k];
        const int l2 = l1 * p;
        const int ido = n / l2;
        for (int j = 1; j < p; ++j) {
            const long first = pos;
            wa[pos] = T(1);
            wa[pos + 1] = T(0);
            const T g = static_cast<T>(j * l1) * h;
            T counter = T(0);
            for (int fi = 1; fi <= ido; ++fi) {
                counter += T(1);
                const T angle = counter * g;
                // The pair for fi = ido starts the next sub-block; only the very last one
                // stays, in the table's last two values.
                if (pos + 2L * fi + 1 < 2L * n) {
                    wa[pos + 2 * fi] = std::cos(angle);
                    wa[pos + 2 * fi + 1] = std::sin(angle);
                }
            }
            if (!hasUnrolledPass(p)) {
                wa[first] = wa[pos + 2L * ido];
                wa[first + 1] = wa[pos + 2L * ido + 1];
            }
            pos += 2L * ido;
        }
        l1 = l2;
    }
}

template <class T>
void zfftf(int n, const T* in, T* out, T* table, const int* factors)
{
    transform<true>(n, in, out, table, factors, T(1));
}

// Scaling the input rather than the output spares a pass over the values.
template <class T>
void zfftb(int n, const T* in, T* out, T* table, const int* factors)
{
    transform<false>(n, in, out, table, factors, T(1) / static_cast<T>(n));
}

template void zffti<float>(int, float*&, int*&);
template void zffti<double>(int, double*&, int*&);
template void zfftf<float>(int, const float*, float*, float*, const int*);
template void zfftf<double>(int, const double*, double*, double*, const int*);
template void zfftb<float>(int, const float*, float*, float*, const int*);
template void zfftb<double>(int, const double*, double*, double*, const int*);

} // namespace libfft_implementation::netlib
