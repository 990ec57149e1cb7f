#include "fft/TinyTransforms.h"

#include <array>
#include <utility>

#include "fft/NetlibButterflies.h"
#include "fft/TinyCircle.h"
#include "fft/TinyPowersOfTwo.h"

// Everything below melts into one function per size, direction and kind.
#define LIBFFT_TINY_INLINE inline __attribute__((always_inline))

namespace libfft_implementation {

namespace {

using netlib::Cx;

// The radix of the outer DFTs of a composite size: four where it divides, else its
// smallest prime factor; the inner DFTs of the rest are then all of a prime.
constexpr int outerRadix(int n)
{
    if (n % 4 == 0)
        return 4;
    for (int p = 2; p < n; ++p)
        if (n % p == 0)
            return p;
    return n;
}

// v·exp(∓2πi·m/N), the minus sign when Forward.
template <int N, bool Forward, class T>
LIBFFT_TINY_INLINE Cx<T> turned(Cx<T> v, int m)
{
    if (m == 0)
        return v;
    const T c = static_cast<T>(TinyCircle<N>::cosine[m]), s = static_cast<T>(TinyCircle<N>::sine[m]);
    return netlib::times(v, c, Forward ? -s : s);
}

// The DFT of N points: a single DFT of a prime or of four, or for N = P·Q the Q-point DFTs
// of the P interleaved subsequences, turned by the roots of N, then the P-point DFTs
// across them.
template <int N, bool Forward, class T>
LIBFFT_TINY_INLINE void tinyDft(const Cx<T>* z, Cx<T>* u)
{
    constexpr int P = outerRadix(N), Q = N / P;
    if constexpr (P == N) {
        netlib::smallDft<N, Forward>(z, u);
    } else {
        Cx<T> inner[P][Q];
        #pragma GCC unroll 16
        for (int n1 = 0; n1 < P; ++n1) {
            Cx<T> column[Q];
            #pragma GCC unroll 16
            for (int n2 = 0; n2 < Q; ++n2)
                column[n2] = z[n1 + P * n2];
            netlib::smallDft<Q, Forward>(column, inner[n1]);
            #pragma GCC unroll 16
            for (int k2 = 1; k2 < Q; ++k2)
                inner[n1][k2] = turned<N, Forward>(inner[n1][k2], n1 * k2);
        }
        #pragma GCC unroll 16
        for (int k2 = 0; k2 < Q; ++k2) {
            Cx<T> row[P], outer[P];
            #pragma GCC unroll 16
            for (int n1 = 0; n1 < P; ++n1)
                row[n1] = inner[n1][k2];
            netlib::smallDft<P, Forward>(row, outer);
            #pragma GCC unroll 16
            for (int k1 = 0; k1 < P; ++k1)
                u[k2 + Q * k1] = outer[k1];
        }
    }
}

template <int N, bool Forward, class T>
void complexTransform(const T* in, T* out)
{
    Cx<T> z[N], u[N];
    #pragma GCC unroll 16
    for (int j = 0; j < N; ++j)
        z[j] = {in[2 * j], in[2 * j + 1]};
    tinyDft<N, Forward>(z, u);
    constexpr T scale = Forward ? T(1) : T(1) / T(N);
    #pragma GCC unroll 16
    for (int k = 0; k < N; ++k) {
        out[2 * k] = Forward ? u[k].r : scale * u[k].r;
        out[2 * k + 1] = Forward ? u[k].i : scale * u[k].i;
    }
}

// The real DFT straight from the sums s_j and differences d_j of the mirrored values x_j
// and x_{N−j}: Re X_k = x_0 + Σ s_j·cos(2πjk/N) (+ (−1)^k·x_{N/2} for an even N) and
// Im X_k = −Σ d_j·sin(2πjk/N). For an odd N = 2m + 1 the imaginary part of bin m goes
// second and its real part last.
template <int N, class T>
void realForward(const T* in, T* out)
{
    constexpr int J = (N - 1) / 2;
    constexpr bool even = N % 2 == 0;
    T x[N], s[J + 1], d[J + 1];
    #pragma GCC unroll 16
    for (int j = 0; j < N; ++j)
        x[j] = in[j];
    T total = x[0], alternating = x[0];
    #pragma GCC unroll 16
    for (int j = 1; j <= J; ++j) {
        s[j] = x[j] + x[N - j];
        d[j] = x[j] - x[N - j];
        total += s[j];
        alternating += j % 2 == 0 ? s[j] : -s[j];
    }
    if constexpr (even) {
        total += x[N / 2];
        alternating += (N / 2) % 2 == 0 ? x[N / 2] : -x[N / 2];
    }
    out[0] = total;
    if constexpr (even)
        out[1] = alternating;
    #pragma GCC unroll 16
    for (int k = 1; k <= J; ++k) {
        T re = x[0], im = T(0);
        #pragma GCC unroll 16
        for (int j = 1; j <= J; ++j) {
            re += static_cast<T>(TinyCircle<N>::cosine[j * k % N]) * s[j];
            im -= static_cast<T>(TinyCircle<N>::sine[j * k % N]) * d[j];
        }
        if constexpr (even)
            re += k % 2 == 0 ? x[N / 2] : -x[N / 2];
        if (!even && k == J) {
            out[1] = im;
            out[N - 1] = re;
        } else {
            out[2 * k] = re;
            out[2 * k + 1] = im;
        }
    }
}

// The inverse of realForward, scaled by 1/N: with a_j = X_0 (+ (−1)^j·X_{N/2}) +
// 2·Σ Re X_k·cos(2πjk/N) and b_j = 2·Σ Im X_k·sin(2πjk/N) over the bins k that have both
// parts, x_j = a_j − b_j and x_{N−j} = a_j + b_j.
template <int N, class T>
void realInverse(const T* in, T* out)
{
    constexpr int K = (N - 1) / 2;
    constexpr bool even = N % 2 == 0;
    constexpr T scale = T(1) / T(N), twice = T(2) / T(N);
    T re[K + 1], im[K + 1];
    #pragma GCC unroll 16
    for (int k = 1; k <= K; ++k) {
        const bool last = !even && k == K;
        re[k] = twice * (last ? in[N - 1] : in[2 * k]);
        im[k] = twice * (last ? in[1] : in[2 * k + 1]);
    }
    const T dc = scale * in[0], nyquist = even ? scale * in[1] : T(0);
    T x[N];
    T first = dc + nyquist, middle = dc + ((N / 2) % 2 == 0 ? nyquist : -nyquist);
    #pragma GCC unroll 16
    for (int k = 1; k <= K; ++k) {
        first += re[k];
        middle += k % 2 == 0 ? re[k] : -re[k];
    }
    x[0] = first;
    if constexpr (even)
        x[N / 2] = middle;
    #pragma GCC unroll 16
    for (int j = 1; j <= K; ++j) {
        T a = dc + (even ? (j % 2 == 0 ? nyquist : -nyquist) : T(0)), b = T(0);
        #pragma GCC unroll 16
        for (int k = 1; k <= K; ++k) {
            a += static_cast<T>(TinyCircle<N>::cosine[j * k % N]) * re[k];
            b += static_cast<T>(TinyCircle<N>::sine[j * k % N]) * im[k];
        }
        x[j] = a - b;
        x[N - j] = a + b;
    }
    #pragma GCC unroll 16
    for (int j = 0; j < N; ++j)
        out[j] = x[j];
}

// The transforms of one tiny size, or none.
template <class T>
struct TinyKernels {
    void (*complexForward)(const T*, T*) = nullptr;
    void (*complexInverse)(const T*, T*) = nullptr;
    void (*realForward)(const T*, T*) = nullptr;
    void (*realInverse)(const T*, T*) = nullptr;
};

template <class T, int N>
constexpr TinyKernels<T> kernelsOfSize()
{
    if constexpr (isTinySize(N) && (N & (N - 1)) == 0)
        return {&tinyPowerOfTwoComplexForward<N, T>, &tinyPowerOfTwoComplexInverse<N, T>,
                &tinyPowerOfTwoRealForward<N, T>, &tinyPowerOfTwoRealInverse<N, T>};
    else if constexpr (isTinySize(N))
        return {&complexTransform<N, true, T>, &complexTransform<N, false, T>, &realForward<N, T>,
                &realInverse<N, T>};
    else
        return {};
}

template <class T, int... N>
constexpr std::array<TinyKernels<T>, sizeof...(N)> kernelTable(std::integer_sequence<int, N...>)
{
    return {kernelsOfSize<T, N>()...};
}

// Indexed by size.
template <class T>
constexpr auto kTinyKernels = kernelTable<T>(std::make_integer_sequence<int, kLargestTinySize + 1>());

// The forward kernel of size n from signal to spectrum, or the inverse one back.
template <class T, class Kernel>
bool runTiny(T* signal, T* spectrum, int n, int direction, Kernel TinyKernels<T>::*forward,
             Kernel TinyKernels<T>::*inverse)
{
    if (!isTinySize(n))
        return false;
    const TinyKernels<T>& kernels = kTinyKernels<T>[n];
    if (direction == 1)
        (kernels.*forward)(signal, spectrum);
    else if (direction == -1)
        (kernels.*inverse)(spectrum, signal);
    return direction == 1 || direction == -1;
}

} // namespace

template <class T>
bool tinyRealTransform(T* signal, T* spectrum, int n, int direction)
{
    return runTiny(signal, spectrum, n, direction, &TinyKernels<T>::realForward, &TinyKernels<T>::realInverse);
}

template <class T>
bool tinyComplexTransform(T* signal, T* spectrum, int n, int direction)
{
    return runTiny(signal, spectrum, n, direction, &TinyKernels<T>::complexForward,
                   &TinyKernels<T>::complexInverse);
}

template bool tinyRealTransform<float>(float*, float*, int, int);
template bool tinyRealTransform<double>(double*, double*, int, int);
template bool tinyComplexTransform<float>(float*, float*, int, int);
template bool tinyComplexTransform<double>(double*, double*, int, int);

} // namespace libfft_implementation

#undef LIBFFT_TINY_INLINE
