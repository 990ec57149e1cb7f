#include "fft/NetlibRealFft.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "fft/NetlibButterflies.h"
#include "fft/NetlibFactors.h"

namespace libfft_implementation::netlib {

namespace {

constexpr int kRealTrials[] = {4, 2, 3, 5};

template <class T>
constexpr T kTwoPi = T(6.283185307179586);

// Where the twiddles of a factor start, given the length ido·p of its transforms: each
// factor before it takes (p' − 1)·ido' values, n/l1' − n/(l1'·p') for its own l1', and
// the sum telescopes to n − n/l1 = n − ido·p.
long twiddleOffset(int n, int length)
{
    return n - length;
}

// Where the unit roots of factor kf start, past the scratch, the twiddles and the roots of
// the general passes before it.
long rotationOffset(int n, const int* factors, int kf)
{
    long offset = 2L * n;
    for (int k = 0; k < kf; ++k)
        if (!hasUnrolledPass(factors[2 + k]))
            offset += 2L * factors[2 + k];
    return offset;
}

// One forward pass of radix P: the P half-complex spectra of length ido at
// cc[i + ido·(k + l1·j)] become one of length ido·P at ch[i + ido·(j + P·k)].
template <int P, class T>
void forwardPass(int ido, int l1, const T* cc, T* ch, const T* wa)
{
    const long L = static_cast<long>(ido) * P;
    auto x = [&](int i, int k, int j) { return cc[i + static_cast<long>(ido) * (k + static_cast<long>(l1) * j)]; };
    for (int k = 0; k < l1; ++k) {
        T* y = ch + L * k;
        Cx<T> z[P], u[P];
        #pragma GCC unroll 16
        for (int j = 0; j < P; ++j)
            z[j] = {x(0, k, j), T(0)};
        smallDft<P, true>(z, u);
        y[0] = u[0].r;
        #pragma GCC unroll 16
        for (int q = 1; 2 * q <= P; ++q) {
            if (2 * q == P) {
                y[L - 1] = u[q].r;
            } else {
                y[2L * q * ido - 1] = u[q].r;
                y[2L * q * ido] = u[q].i;
            }
        }
        for (int c = 1; 2 * c < ido; ++c) {
            z[0] = {x(2 * c - 1, k, 0), x(2 * c, k, 0)};
            #pragma GCC unroll 16
            for (int j = 1; j < P; ++j) {
                const T* w = wa + static_cast<long>(j - 1) * ido + 2 * c - 2;
                z[j] = times(Cx<T>{x(2 * c - 1, k, j), x(2 * c, k, j)}, w[0], -w[1]);
            }
            smallDft<P, true>(z, u);
            #pragma GCC unroll 16
            for (int q = 0; q < P; ++q) {
                if (2 * q < P) {
                    const long b = c + static_cast<long>(q) * ido;
                    y[2 * b - 1] = u[q].r;
                    y[2 * b] = u[q].i;
                } else {
                    const long b = static_cast<long>(P - q) * ido - c;
                    y[2 * b - 1] = u[q].r;
                    y[2 * b] = -u[q].i;
                }
            }
        }
        if constexpr (P == 2 || P == 4) {
            if (ido % 2 == 0) {
                // The middle bin of each spectrum: its twiddle exp(-iπj/P) is not in the table.
                const T h = T(0.7071067811865476);
                const Cx<T> rot[4] = {{T(1), T(0)}, {h, -h}, {T(0), T(-1)}, {-h, -h}};
                #pragma GCC unroll 16
                for (int j = 0; j < P; ++j) {
                    const Cx<T> r = P == 2 ? rot[2 * j] : rot[j];
                    z[j] = scaled(x(ido - 1, k, j), r);
                }
                smallDft<P, true>(z, u);
                #pragma GCC unroll 16
                for (int q = 0; 2 * q < P; ++q) {
                    const long b = ido / 2 + static_cast<long>(q) * ido;
                    y[2 * b - 1] = u[q].r;
                    y[2 * b] = u[q].i;
                }
            }
        }
    }
}

template <int P, class T>
void backwardPass(int ido, int l1, const T* cc, T* ch, const T* wa)
{
    const long L = static_cast<long>(ido) * P;
    auto out = [&](int i, int k, int j) -> T& { return ch[i + static_cast<long>(ido) * (k + static_cast<long>(l1) * j)]; };
    for (int k = 0; k < l1; ++k) {
        const T* y = cc + L * k;
        Cx<T> z[P], u[P];
        u[0] = {y[0], T(0)};
        #pragma GCC unroll 16
        for (int q = 1; 2 * q <= P; ++q) {
            if (2 * q == P)
                u[q] = {y[L - 1], T(0)};
            else
                u[q] = {y[2L * q * ido - 1], y[2L * q * ido]};
        }
        #pragma GCC unroll 16
        for (int q = P / 2 + 1; q < P; ++q)
            u[q] = {u[P - q].r, -u[P - q].i};
        smallDft<P, false>(u, z);
        #pragma GCC unroll 16
        for (int j = 0; j < P; ++j)
            out(0, k, j) = z[j].r;
        for (int c = 1; 2 * c < ido; ++c) {
            #pragma GCC unroll 16
            for (int q = 0; q < P; ++q) {
                if (2 * q < P) {
                    const long b = c + static_cast<long>(q) * ido;
                    u[q] = {y[2 * b - 1], y[2 * b]};
                } else {
                    const long b = static_cast<long>(P - q) * ido - c;
                    u[q] = {y[2 * b - 1], -y[2 * b]};
                }
            }
            smallDft<P, false>(u, z);
            out(2 * c - 1, k, 0) = z[0].r;
            out(2 * c, k, 0) = z[0].i;
            #pragma GCC unroll 16
            for (int j = 1; j < P; ++j) {
                const T* w = wa + static_cast<long>(j - 1) * ido + 2 * c - 2;
                const Cx<T> v = times(z[j], w[0], w[1]);
                out(2 * c - 1, k, j) = v.r;
                out(2 * c, k, j) = v.i;
            }
        }
        if constexpr (P == 2 || P == 4) {
            if (ido % 2 == 0) {
                #pragma GCC unroll 16
                for (int q = 0; 2 * q < P; ++q) {
                    const long b = ido / 2 + static_cast<long>(q) * ido;
                    u[q] = {y[2 * b - 1], y[2 * b]};
                    u[P - 1 - q] = {y[2 * b - 1], -y[2 * b]};
                }
                smallDft<P, false>(u, z);
                const T h = T(0.7071067811865476);
                const Cx<T> rot[4] = {{T(1), T(0)}, {h, h}, {T(0), T(1)}, {-h, h}};
                #pragma GCC unroll 16
                for (int j = 0; j < P; ++j) {
                    const Cx<T> r = P == 2 ? rot[2 * j] : rot[j];
                    out(ido - 1, k, j) = z[j].r * r.r - z[j].i * r.i;
                }
            }
        }
    }
}

// Forward pass of an odd prime radix p (then ido is odd too). The input is dead after the
// pass, so the inputs are twiddled, then paired into sums and differences, in place; each
// bin is then a direct DFT over the p spectra. rot holds cos and sin of 2πm/p.
template <class T>
void forwardGeneralPass(int p, int ido, int l1, T* cc, T* ch, const T* wa, const T* rot)
{
    const long L = static_cast<long>(ido) * p;
    const long stride = static_cast<long>(ido) * l1;
    for (int j = 1; j < p; ++j) {
        for (int k = 0; k < l1; ++k) {
            T* x = cc + static_cast<long>(ido) * k + j * stride;
            for (int c = 1; 2 * c < ido; ++c) {
                const T* w = wa + static_cast<long>(j - 1) * ido + 2 * c - 2;
                const Cx<T> v = times(Cx<T>{x[2 * c - 1], x[2 * c]}, w[0], -w[1]);
                x[2 * c - 1] = v.r;
                x[2 * c] = v.i;
            }
        }
    }
    const int half = (p - 1) / 2;
    for (int k = 0; k < l1; ++k) {
        T* y = ch + L * k;
        T* x = cc + static_cast<long>(ido) * k;
        T sum[2], a[2], b[2];
        // bin 0: real inputs, u_q = a − i·b with a and b real
        formPairs<T, 1>(p, x, stride, sum);
        y[0] = sum[0];
        for (int q = 1; q <= half; ++q) {
            rotatedSums<T, 1>(p, x, stride, x, rot, 1, q, a, b);
            y[2L * q * ido - 1] = a[0];
            y[2L * q * ido] = -b[0];
        }
        for (int c = 1; 2 * c < ido; ++c) {
            T* z = x + 2 * c - 1;
            formPairs<T, 2>(p, z, stride, sum);
            y[2 * c - 1] = sum[0];
            y[2 * c] = sum[1];
            for (int q = 1; q <= half; ++q) {
                rotatedSums<T, 2>(p, z, stride, z, rot, 1, q, a, b);
                // u_q = a − i·b at bin c + q·ido; u_{p−q} = a + i·b, stored conjugated at q·ido − c
                const long bq = c + static_cast<long>(q) * ido;
                y[2 * bq - 1] = a[0] + b[1];
                y[2 * bq] = a[1] - b[0];
                const long bp = static_cast<long>(q) * ido - c;
                y[2 * bp - 1] = a[0] - b[1];
                y[2 * bp] = -(a[1] + b[0]);
            }
        }
    }
}

template <class T>
void backwardGeneralPass(int p, int ido, int l1, T* cc, T* ch, const T* wa, const T* rot)
{
    const long L = static_cast<long>(ido) * p;
    const long outStride = static_cast<long>(ido) * l1;
    const int half = (p - 1) / 2;
    for (int k = 0; k < l1; ++k) {
        T* y = cc + L * k;
        T* out = ch + static_cast<long>(ido) * k;
        T a[2], b[2];
        // bin 0: u_q = (R, I) is stored at q·ido and u_{p−q} is its conjugate, so
        // z_j = u_0 + Σ 2·(R·cos − I·sin) and z_{p−j} the same with +.
        {
            const T u0 = y[0];
            T sum = u0;
            for (int q = 1; q <= half; ++q)
                sum += T(2) * y[2L * q * ido - 1];
            out[0] = sum;
            for (int j = 1; j <= half; ++j) {
                a[0] = u0;
                b[0] = T(0);
                int m = 0;
                for (int q = 1; q <= half; ++q) {
                    m += j;
                    if (m >= p)
                        m -= p;
                    a[0] += rot[2 * m] * (T(2) * y[2L * q * ido - 1]);
                    b[0] += rot[2 * m + 1] * (T(2) * y[2L * q * ido]);
                }
                out[j * outStride] = a[0] - b[0];
                out[(p - j) * outStride] = a[0] + b[0];
            }
        }
        for (int c = 1; 2 * c < ido; ++c) {
            // Gather u_q (q <= half, at bin c + q·ido) and u_{p−q} (conjugate of the slot at
            // q·ido − c) as sums and differences into the slots of this bin.
            T sum[2] = {y[2 * c - 1], y[2 * c]};
            for (int q = 1; q <= half; ++q) {
                T* direct = y + 2 * (c + static_cast<long>(q) * ido) - 1;
                T* mirror = y + 2 * (static_cast<long>(q) * ido - c) - 1;
                const T ur = direct[0], ui = direct[1], mr = mirror[0], mi = -mirror[1];
                direct[0] = ur + mr;
                direct[1] = ui + mi;
                mirror[0] = ur - mr;
                mirror[1] = ui - mi;
                sum[0] += ur + mr;
                sum[1] += ui + mi;
            }
            auto put = [&](int j, T re, T im) {
                if (j > 0) {
                    const T* w = wa + static_cast<long>(j - 1) * ido + 2 * c - 2;
                    const Cx<T> v = times(Cx<T>{re, im}, w[0], w[1]);
                    re = v.r;
                    im = v.i;
                }
                out[j * outStride + 2 * c - 1] = re;
                out[j * outStride + 2 * c] = im;
            };
            put(0, sum[0], sum[1]);
            const T u0[2] = {y[2 * c - 1], y[2 * c]};
            for (int j = 1; j <= half; ++j) {
                a[0] = u0[0];
                a[1] = u0[1];
                b[0] = b[1] = T(0);
                int m = 0;
                for (int q = 1; q <= half; ++q) {
                    m += j;
                    if (m >= p)
                        m -= p;
                    const T cs = rot[2 * m], sn = rot[2 * m + 1];
                    const T* s = y + 2 * (c + static_cast<long>(q) * ido) - 1;
                    const T* d = y + 2 * (static_cast<long>(q) * ido - c) - 1;
                    a[0] += cs * s[0];
                    a[1] += cs * s[1];
                    b[0] += sn * d[0];
                    b[1] += sn * d[1];
                }
                // z_j = a + i·b, z_{p−j} = a − i·b
                put(j, a[0] - b[1], a[1] + b[0]);
                put(p - j, a[0] + b[1], a[1] - b[0]);
            }
        }
    }
}

} // namespace

long realTableSize(int n)
{
    int factors[kFactorTableSize];
    const int nf = factorize(n, factors, kRealTrials, 4);
    return rotationOffset(n, factors, nf);
}

template <class T>
void dffti(int n, T*& table, int*& factors)
{
    int local[kFactorTableSize];
    const int nf = factorize(n, local, kRealTrials, 4);
    table = new T[realTableSize(n)];
    factors = new int[kFactorTableSize];
    std::memcpy(factors, local, sizeof local);
    T* wa = table + n;
    const T h = kTwoPi<T> / static_cast<T>(n);
    long s = 0;
    int l1 = 1;
    for (int k = 0; k + 1 < nf; ++k) {
        const int p = factors[2 + k];
        const int l2 = l1 * p;
        const int ido = n / l2;
        for (int j = 1; j < p; ++j) {
            const T g = static_cast<T>(j * l1) * h;
            T counter = T(0);
            for (int i = 1; 2 * i < ido; ++i) {
                counter += T(1);
                const T angle = counter * g;
                wa[s + 2 * i - 2] = std::cos(angle);
                wa[s + 2 * i - 1] = std::sin(angle);
            }
            s += ido;
        }
        l1 = l2;
    }
    // Exact unit roots for the general passes, whose sums of p terms would lose accuracy
    // with rotations built by recurrence.
    for (int k = 0; k < nf; ++k) {
        const int p = factors[2 + k];
        if (hasUnrolledPass(p))
            continue;
        T* rot = table + rotationOffset(n, factors, k);
        const long double step = 6.283185307179586476925286766559L / p;
        for (int m = 0; m < p; ++m) {
            rot[2 * m] = static_cast<T>(std::cos(step * m));
            rot[2 * m + 1] = static_cast<T>(std::sin(step * m));
        }
    }
}

namespace {

// Runs the passes of every factor from `cur`, alternating with `other`, last factor first
// for the forward transform and first factor first for the backward one. The result is in
// `cur` after an even number of passes and in `other` after an odd one.
template <bool Forward, class T>
void runPasses(int n, T* cur, T* other, const T* table, const int* factors)
{
    const int nf = factors[1];
    const PassShapes shapes(factors);
    for (int step = 0; step < nf; ++step) {
        const int kf = Forward ? nf - 1 - step : step;
        const int p = factors[2 + kf];
        const int l1 = shapes.before[kf], ido = shapes.after[kf];
        const T* wa = table + n + twiddleOffset(n, ido * p);
        const bool unrolled = withUnrolledRadix(p, [&](auto radix) {
            if constexpr (Forward)
                forwardPass<radix()>(ido, l1, cur, other, wa);
            else
                backwardPass<radix()>(ido, l1, cur, other, wa);
        });
        if (!unrolled) {
            const T* rot = table + rotationOffset(n, factors, kf);
            Forward ? forwardGeneralPass(p, ido, l1, cur, other, wa, rot)
                    : backwardGeneralPass(p, ido, l1, cur, other, wa, rot);
        }
        T* t = cur;
        cur = other;
        other = t;
    }
}

} // namespace

// The passes start in the spectrum for an odd number of them and in the table's scratch
// for an even one, so that they end in the scratch, from which the packing copies.
template <class T>
void dfftf(int n, const T* signal, T* spectrum, T* table, const int* factors)
{
    T* start = factors[1] % 2 == 1 ? spectrum : table;
    T* other = start == table ? spectrum : table;
    if (start != signal)
        std::copy(signal, signal + n, start);
    runPasses<true>(n, start, other, table, factors);
    const T* passes = table;
    spectrum[0] = passes[0];
    if (n > 1)
        spectrum[1] = passes[n - 1];
    std::copy(passes + 1, passes + std::max(n - 1, 1), spectrum + 2);
}

// The unpacking copy scales the spectrum by 1/n, sparing a pass over the values, into the
// signal for an even number of passes and into the table's scratch for an odd one, so that
// the passes end in the signal. Unpacking moves values down only, so it may run in place.
template <class T>
void dfftb(int n, const T* spectrum, T* signal, T* table, const int* factors)
{
    const T scale = T(1) / static_cast<T>(n);
    T* start = factors[1] % 2 == 0 ? signal : table;
    T* other = start == table ? signal : table;
    const T middle = n > 1 ? spectrum[1] : T(0);
    start[0] = spectrum[0] * scale;
    for (int i = 1; i + 1 < n; ++i)
        start[i] = spectrum[i + 1] * scale;
    if (n > 1)
        start[n - 1] = middle * scale;
    runPasses<false>(n, start, other, table, factors);
}

template void dffti<float>(int, float*&, int*&);
template void dffti<double>(int, double*&, int*&);
template void dfftf<float>(int, const float*, float*, float*, const int*);
template void dfftf<double>(int, const double*, double*, double*, const int*);
template void dfftb<float>(int, const float*, float*, float*, const int*);
template void dfftb<double>(int, const double*, double*, double*, const int*);

} // namespace libfft_implementation::netlib
