#pragma once

// Small DFTs of the mixed-radix kernels: u[q] = Σ z[j]·exp(∓2πi·jq/P), the minus sign
// when Forward. Constants are the exact values rounded to the sample type.

#include <type_traits>

#include "fft/PrimeRoots.h"

namespace libfft_implementation::netlib {

// Calls f(std::integral_constant<int, p>()) when p is one of Radices; false otherwise.
template <int... Radices, class F>
inline bool withRadixAmong(int p, F&& f)
{
    return ((p == Radices && (f(std::integral_constant<int, Radices>()), true)) || ...);
}

// The radices with a pass of their own, whose constants are known at compile time; every
// other factor takes the general pass.
template <class F>
inline bool withUnrolledRadix(int p, F&& f)
{
    return withRadixAmong<2, 3, 4, 5, 7, 11, 13>(p, f);
}

inline bool hasUnrolledPass(int p)
{
    return withUnrolledRadix(p, [](auto) {});
}

template <class T>
struct Cx {
    T r, i;
};

template <class T>
inline Cx<T> operator+(Cx<T> a, Cx<T> b)
{
    return {a.r + b.r, a.i + b.i};
}

template <class T>
inline Cx<T> operator-(Cx<T> a, Cx<T> b)
{
    return {a.r - b.r, a.i - b.i};
}

template <class T>
inline Cx<T> scaled(T s, Cx<T> a)
{
    return {s * a.r, s * a.i};
}

// a·(c + i·s)
template <class T>
inline Cx<T> times(Cx<T> a, T c, T s)
{
    return {a.r * c - a.i * s, a.r * s + a.i * c};
}

// ±i·a, the sign of i being -1 when Forward
template <bool Forward, class T>
inline Cx<T> timesMinusI(Cx<T> a)
{
    if constexpr (Forward)
        return {a.i, -a.r};
    else
        return {-a.i, a.r};
}

// The DFT of an odd prime P from the sums t_j and differences d_j of the mirrored inputs
// z_j and z_{P−j}: u_q = a_q ∓ i·b_q and u_{P−q} = a_q ± i·b_q with a_q = z_0 + Σ cos·t_j
// and b_q = Σ sin·d_j. The loops unroll fully, so every root's index jq mod P is a constant.
template <int P, bool Forward, class T>
inline __attribute__((always_inline)) void oddPrimeDft(const Cx<T>* z, Cx<T>* u)
{
    constexpr int H = PrimeCircle<P>::kHalf;
    Cx<T> t[H], d[H];
    Cx<T> total = z[0];
    #pragma GCC unroll 8
    for (int j = 1; j <= H; ++j) {
        t[j - 1] = z[j] + z[P - j];
        d[j - 1] = z[j] - z[P - j];
        total = total + t[j - 1];
    }
    u[0] = total;
    #pragma GCC unroll 8
    for (int q = 1; q <= H; ++q) {
        Cx<T> a = z[0], b{};
        #pragma GCC unroll 8
        for (int j = 1; j <= H; ++j) {
            const int m = j * q % P;
            a = a + scaled(static_cast<T>(PrimeCircle<P>::cosine[m]), t[j - 1]);
            const Cx<T> term = scaled(static_cast<T>(PrimeCircle<P>::sine[m]), d[j - 1]);
            b = j == 1 ? term : b + term;
        }
        const Cx<T> rotated = timesMinusI<Forward>(b);
        u[q] = a + rotated;
        u[P - q] = a - rotated;
    }
}

template <int P, bool Forward, class T>
inline __attribute__((always_inline)) void smallDft(const Cx<T>* z, Cx<T>* u)
{
    if constexpr (P == 2) {
        u[0] = z[0] + z[1];
        u[1] = z[0] - z[1];
    } else if constexpr (P == 3) {
        const T s3 = T(0.8660254037844386);
        Cx<T> t = z[1] + z[2];
        Cx<T> m = z[0] - scaled(T(0.5), t);
        Cx<T> d = timesMinusI<Forward>(scaled(s3, z[1] - z[2]));
        u[0] = z[0] + t;
        u[1] = m + d;
        u[2] = m - d;
    } else if constexpr (P == 4) {
        Cx<T> s0 = z[0] + z[2], d0 = z[0] - z[2];
        Cx<T> s1 = z[1] + z[3], d1 = timesMinusI<Forward>(z[1] - z[3]);
        u[0] = s0 + s1;
        u[2] = s0 - s1;
        u[1] = d0 + d1;
        u[3] = d0 - d1;
    } else if constexpr (P == 5) {
        const T c1 = T(0.30901699437494745), s1 = T(0.9510565162951535);
        const T c2 = T(-0.8090169943749475), s2 = T(0.5877852522924731);
        Cx<T> t1 = z[1] + z[4], t2 = z[2] + z[3];
        Cx<T> d1 = z[1] - z[4], d2 = z[2] - z[3];
        Cx<T> a1 = z[0] + scaled(c1, t1) + scaled(c2, t2);
        Cx<T> a2 = z[0] + scaled(c2, t1) + scaled(c1, t2);
        Cx<T> b1 = timesMinusI<Forward>(scaled(s1, d1) + scaled(s2, d2));
        Cx<T> b2 = timesMinusI<Forward>(scaled(s2, d1) - scaled(s1, d2));
        u[0] = z[0] + t1 + t2;
        u[1] = a1 + b1;
        u[4] = a1 - b1;
        u[2] = a2 + b2;
        u[3] = a2 - b2;
    } else {
        oddPrimeDft<P, Forward>(z, u);
    }
}

// For one bin of a general pass of prime radix p: a = z0 + Σ_j cos(2πjq/p)·S_j and
// b = Σ_j sin(2πjq/p)·D_j over j = 1 … (p − 1)/2, where the pair sums S_j and differences
// D_j (Width values each) sit at pairs + j·stride and pairs + (p − j)·stride, and the cos
// and sin of 2πm/p at rot[2m·rotStride] and the value after it.
template <class T, int Width>
inline void rotatedSums(int p, const T* pairs, long stride, const T* z0, const T* rot, long rotStride, int q,
                        T* a, T* b)
{
    const int half = (p - 1) / 2;
    for (int v = 0; v < Width; ++v) {
        a[v] = z0[v];
        b[v] = T(0);
    }
    int m = 0;
    for (int j = 1; j <= half; ++j) {
        m += q;
        if (m >= p)
            m -= p;
        const T c = rot[2 * m * rotStride], s = rot[2 * m * rotStride + 1];
        const T* sum = pairs + j * stride;
        const T* diff = pairs + (p - j) * stride;
        for (int v = 0; v < Width; ++v) {
            a[v] += c * sum[v];
            b[v] += s * diff[v];
        }
    }
}

// Replaces z_j and z_{p−j} (Width values each, j·stride from `values`) by their sum and
// difference, in place, and sets `total` to the sum of all p.
template <class T, int Width>
inline void formPairs(int p, T* values, long stride, T* total)
{
    for (int v = 0; v < Width; ++v)
        total[v] = values[v];
    for (int j = 1; 2 * j < p; ++j) {
        T* x = values + j * stride;
        T* y = values + (p - j) * stride;
        for (int v = 0; v < Width; ++v) {
            const T sum = x[v] + y[v], diff = x[v] - y[v];
            x[v] = sum;
            y[v] = diff;
            total[v] += sum;
        }
    }
}

} // namespace libfft_implementation::netlib
