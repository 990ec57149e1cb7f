#pragma once

#include <array>

namespace libfft_implementation {

// cos and sin of 2πk/P for k = 1 … (P − 1)/2, for the primes above 5 whose butterflies are
// unrolled: a prime's direct DFT with its constants in registers costs a fraction of a
// general pass, which reads them from a table and loops at run time. Plain data, so that
// the kernels built for each instruction set may include it.
template <int P>
struct PrimeRoots;

template <>
struct PrimeRoots<7> {
    static constexpr double cosine[] = {0.623489801858733530525, -0.222520933956314404289,
                                        -0.900968867902419126236};
    static constexpr double sine[] = {0.781831482468029808708, 0.974927912181823607018, 0.433883739117558120476};
};

template <>
struct PrimeRoots<11> {
    static constexpr double cosine[] = {0.841253532831181168862, 0.415415013001886425529,
                                        -0.142314838273285140444, -0.654860733945285064057,
                                        -0.95949297361449738989};
    static constexpr double sine[] = {0.540640817455597582108, 0.909631995354518371412, 0.989821441880932732376,
                                      0.755749574354258283774, 0.281732556841429697711};
};

template <>
struct PrimeRoots<13> {
    static constexpr double cosine[] = {0.8854560256532098959,    0.568064746731155802512,
                                        0.120536680255323053349,  -0.35460488704253562597,
                                        -0.748510748171101098635, -0.970941817426052027157};
    static constexpr double sine[] = {0.464723172043768545656, 0.82298386589365639458,  0.992708874098053992801,
                                      0.93501624268541482344,  0.663122658240795202377, 0.239315664287557767149};
};

// cos and sin of 2πm/P for every m = 0 … P − 1, unfolded from the table by symmetry, for
// the butterflies whose unrolled loops index them by jq mod P.
template <int P>
struct PrimeCircle {
    static constexpr int kHalf = (P - 1) / 2;
    static_assert(sizeof PrimeRoots<P>::cosine / sizeof(double) == kHalf);
    static_assert(sizeof PrimeRoots<P>::sine / sizeof(double) == kHalf);

    static constexpr std::array<double, P> cosine = [] {
        std::array<double, P> c{1.0};
        for (int m = 1; m < P; ++m)
            c[m] = PrimeRoots<P>::cosine[(m <= kHalf ? m : P - m) - 1];
        return c;
    }();
    static constexpr std::array<double, P> sine = [] {
        std::array<double, P> s{0.0};
        for (int m = 1; m < P; ++m)
            s[m] = m <= kHalf ? PrimeRoots<P>::sine[m - 1] : -PrimeRoots<P>::sine[P - m - 1];
        return s;
    }();
};

} // namespace libfft_implementation
