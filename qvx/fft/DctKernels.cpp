/*
 * Builds the tables for, and runs, an in-place discrete cosine transform of n real values in float
 * or double. makewt puts unit roots in w[0…nw) and nw in ip[0]; makect puts the cosine weights
 * that ddct reads at w + nw and their count in ip[1]. So makewt runs before makect, and both run
 * before ddct. ddct chains a neighbour butterfly, the real-to-complex split, radix-2 complex
 * passes and a quarter-sample rotation, in one order for sign >= 0 and the reverse for sign < 0.
 */
#include "fft/DctKernels.h"

#include <cmath>

namespace libfft_implementation {

template <class T>
void makewt(int nw, int* ip, T* w)
{
    ip[0] = nw;
    ip[1] = 1;
    if (nw <= 2)
        return;
    int half = nw >> 1;
    // δ = (π/4)/half, so w[j] and w[j+1] hold cos and sin of 2πt/nw at j = 4t; nw = 16 gives δ =
    // π/32 and w[4] = cos(π/8).
    const T delta = static_cast<T>(std::atan(1.0) / half);
    const T rootHalf = std::cos(delta * static_cast<T>(half));
    w[0] = T(1);
    w[1] = rootHalf;
    // A four-entry table keeps cos and sin of 2δ; larger ones keep 0.5/cos(2δ) and 0.5/cos(6δ)
    // instead.
    if (half == 4) {
        w[2] = std::cos(delta * T(2));
        w[3] = std::sin(delta * T(2));
    } else if (half > 4) {
        makeipt(nw, ip);
        w[2] = T(0.5) / std::cos(delta * T(2));
        w[3] = T(0.5) / std::cos(delta * T(6));
        for (int j = 4; j < half; j += 4) {
            const T a = delta * static_cast<T>(j);
            w[j] = std::cos(a);
            w[j + 1] = std::sin(a);
            w[j + 2] = std::cos(T(3) * a);
            w[j + 3] = -std::sin(T(3) * a);
        }
    }
    // Each smaller table takes every other entry of the one before it.
    int from = 0;
    while (half > 2) {
        // Each next table starts right after the last one, at from + half, so the chain stays
        // inside w[0…nw) and off the cosine table at w + nw.
        const int to = from + half;
        half >>= 1;
        w[to] = T(1);
        w[to + 1] = rootHalf;
        if (half == 4) {
            w[to + 2] = w[from + 4];
            w[to + 3] = w[from + 5];
        } else if (half > 4) {
            w[to + 2] = T(0.5) / w[from + 4];
            w[to + 3] = T(0.5) / w[from + 6];
            for (int j = 4; j < half; j += 4) {
                w[to + j] = w[from + 2 * j];
                w[to + j + 1] = w[from + 2 * j + 1];
                w[to + j + 2] = w[from + 2 * j + 2];
                w[to + j + 3] = w[from + 2 * j + 3];
            }
        }
        from = to;
    }
}

void makeipt(int nw, int* ip)
{
    ip[2] = 0;
    ip[3] = 16;
    int m = 2;
    // For nw = 64 one round runs, leaving ip[2…7] = 0, 16, 0, 64, 32, 96.
    for (int l = nw; l > 32; l >>= 2) {
        const int m2 = m << 1;
        const int q = m2 << 3;
        for (int j = m; j < m2; ++j) {
            const int p = ip[j] << 2;
            ip[m + j] = p;
            ip[m2 + j] = p + q;
        }
        m = m2;
    }
}

template <class T>
void makect(int nc, int* ip, T* c)
{
    ip[1] = nc;
    if (nc <= 1)
        return;
    const int half = nc >> 1;
    const T delta = static_cast<T>(std::atan(1.0) / half);
    // With δ = π/(2·nc), c[j] = cos(jδ)/2 and c[nc − j] = sin(jδ)/2; c[0] is √½ and c[half] half
    // of it.
    c[0] = std::cos(delta * static_cast<T>(half));
    c[half] = T(0.5) * c[0];
    for (int j = 1; j < half; ++j) {
        const T a = delta * static_cast<T>(j);
        c[j] = T(0.5) * std::cos(a);
        c[nc - j] = T(0.5) * std::sin(a);
    }
}

namespace {

// cos and sin of 2πt/N for 0 <= t < N, N a power of two: the first octant comes from the
// main twiddle table (w[4t], w[4t + 1] for 0 < 8t < N, w[1] at 8t = N), the rest by symmetry.
template <class T>
void unitRoot(int t, int points, const T* w, T& c, T& s)
{
    bool negSin = false, negCos = false, swap = false;
    // Folds about the half, quarter and eighth of the circle bring t into the first octant; with
    // 16 points, t = 3 becomes t = 1 with cos and sin swapped, and t = 2 takes √½ from w[1].
    if (2 * t > points) {
        t = points - t;
        negSin = true;
    }
    if (4 * t > points) {
        t = points / 2 - t;
        negCos = true;
    }
    if (8 * t > points) {
        t = points / 4 - t;
        swap = true;
    }
    if (t == 0) {
        c = T(1);
        s = T(0);
    } else if (8 * t == points) {
        c = s = w[1];
    } else {
        c = w[4 * t];
        s = w[4 * t + 1];
    }
    if (swap) {
        const T x = c;
        c = s;
        s = x;
    }
    if (negCos)
        c = -c;
    if (negSin)
        s = -s;
}

template <class T>
void bitrv2(int points, T* a)
{
    // j counts in reversed binary beside i, and swapping only when i < j moves each pair once;
    // with 8 points, 1 swaps with 4, 3 with 6, and 2 stays.
    for (int i = 1, j = 0; i < points; ++i) {
        int bit = points >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j |= bit;
        if (i < j) {
            T x = a[2 * i], y = a[2 * i + 1];
            a[2 * i] = a[2 * j];
            a[2 * i + 1] = a[2 * j + 1];
            a[2 * j] = x;
            a[2 * j + 1] = y;
        }
    }
}

// Complex transform of n/2 interleaved points in place, exponent +2πi·jk/N for a sign of
// +1 (the package's "forward") and −2πi·jk/N for −1.
template <class T>
void complexPasses(int n, T* a, const T* w, int sign)
{
    const int points = n / 2;
    bitrv2(points, a);
    // After bit reversal each pass merges blocks in place; butterfly k uses the root of angle
    // 2πk/length.
    for (int length = 2; length <= points; length <<= 1) {
        const int half = length / 2;
        const int step = points / length;
        for (int k = 0; k < half; ++k) {
            T c, s;
            unitRoot(k * step, points, w, c, s);
            if (sign < 0)
                s = -s;
            for (int base = 0; base < points; base += length) {
                T* x = a + 2 * (base + k);
                T* y = a + 2 * (base + k + half);
                const T yr = y[0] * c - y[1] * s;
                const T yi = y[0] * s + y[1] * c;
                y[0] = x[0] - yr;
                y[1] = x[1] - yi;
                x[0] += yr;
                x[1] += yi;
            }
        }
    }
}

template <class T>
void cftfsub(int n, T* a, const T* w)
{
    complexPasses(n, a, w, 1);
}

template <class T>
void cftbsub(int n, T* a, const T* w)
{
    complexPasses(n, a, w, -1);
}

// Turns the complex transform of the n/2 pairs of a real sequence into its real transform
// (forward), or a real spectrum into the complex one to transform back (backward): each
// pair of bins j and n/2 − j is mixed with the cosine table's weight of bin j.
template <bool Backward, class T>
void realSplit(int n, T* a, int nc, const T* c)
{
    const int m = n >> 1;
    // kk steps by 2·nc/m, so the weights walk the cosine table evenly; values 0, 1, m and m + 1
    // are left untouched.
    const int ks = 2 * nc / m;
    int kk = 0;
    for (int j = 2; j < m; j += 2) {
        const int k = n - j;
        kk += ks;
        const T wkr = T(0.5) - c[nc - kk];
        const T wki = Backward ? -c[kk] : c[kk];
        const T xr = a[j] - a[k];
        const T xi = a[j + 1] + a[k + 1];
        const T yr = wkr * xr - wki * xi;
        const T yi = wkr * xi + wki * xr;
        a[j] -= yr;
        a[j + 1] -= yi;
        a[k] += yr;
        a[k + 1] -= yi;
    }
}

template <class T>
void rftfsub(int n, T* a, int nc, const T* c)
{
    realSplit<false>(n, a, nc, c);
}

template <class T>
void rftbsub(int n, T* a, int nc, const T* c)
{
    realSplit<true>(n, a, nc, c);
}

// The quarter-sample rotation that turns the real transform into the cosine transform.
template <class T>
void dctsub(int n, T* a, int nc, const T* c)
{
    const int m = n >> 1;
    // kk steps by nc/n for each j below n/2, pairing j with n − j; the middle value a[m] is only
    // scaled by √½.
    const int ks = nc / n;
    int kk = 0;
    for (int j = 1; j < m; ++j) {
        const int k = n - j;
        kk += ks;
        const T wkr = c[kk] - c[nc - kk];
        const T wki = c[kk] + c[nc - kk];
        const T xr = wki * a[j] - wkr * a[k];
        a[j] = wkr * a[j] + wki * a[k];
        a[k] = xr;
    }
    a[m] *= c[0];
}

} // namespace

template <class T>
void ddct(int n, int sign, T* a, const int* ip, const T* w)
{
    const int nw = ip[0];
    const int nc = ip[1];
    const T* c = w + nw;
    if (sign >= 0) {
        // last is kept because the loop overwrites a[n − 1] first; going downwards, each a[j − 1]
        // is read before it is rewritten.
        const T last = a[n - 1];
        for (int j = n - 2; j >= 2; j -= 2) {
            a[j + 1] = a[j] - a[j - 1];
            a[j] += a[j - 1];
        }
        a[1] = a[0] - last;
        a[0] += last;
        if (n > 4) {
            rftbsub(n, a, nc, c);
            cftbsub(n, a, w);
        } else if (n == 4) {
            cftbsub(n, a, w);
        }
    }
    dctsub(n, a, nc, c);
    if (sign < 0) {
        if (n > 4) {
            cftfsub(n, a, w);
            rftfsub(n, a, nc, c);
        } else if (n == 4) {
            cftfsub(n, a, w);
        }
        // Going upwards, a[j + 1] is read before the next turn writes it; first is placed last
        // because a[1] is overwritten at j = 2.
        const T first = a[0] - a[1];
        a[0] += a[1];
        for (int j = 2; j < n; j += 2) {
            a[j - 1] = a[j] - a[j + 1];
            a[j] += a[j + 1];
        }
        a[n - 1] = first;
    }
}

// Only float and double are instantiated.
template void makewt<float>(int, int*, float*);
template void makewt<double>(int, int*, double*);
template void makect<float>(int, int*, float*);
template void makect<double>(int, int*, double*);
template void ddct<float>(int, int, float*, const int*, const float*);
template void ddct<double>(int, int, double*, const int*, const double*);

} // namespace libfft_implementation
