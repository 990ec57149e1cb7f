#include "fft/TransformCosts.h"

#include <cmath>

#include "fft/BluesteinFft.h"
#include "fft/NetlibButterflies.h"
#include "fft/NetlibFactors.h"

namespace libfft_implementation {

namespace {

// Per point of one pass: the unrolled radices, then the general pass, whose direct DFT
// grows with its prime.
double passCost(int radix)
{
    switch (radix) {
    case 2:
        return 0.6;
    case 3:
        return 1.15;
    case 4:
        return 1.0;
    case 5:
        return 1.65;
    case 7:
        return 1.9;
    case 11:
        return 2.5;
    case 13:
        return 2.8;
    default:
        return 2.5 + 0.37 * radix;
    }
}

// Per point and per doubling of the convolution length: two vector transforms and the
// three products with the chirp and the filter. The vector kernels take half as many
// doubles as floats at a time, where the mixed-radix passes run one value at a time in
// either precision.
constexpr double kChirpCostPerStage = 0.36;
constexpr double kDoubleChirpFactor = 1.5;
// The fixed part of a convolution (five passes and their calls), which makes small sizes
// cheaper through the mixed-radix passes.
constexpr double kChirpCallCost = 250.0;

// The real passes of the unrolled radices cost about half the complex ones; a general
// pass about 0.7, as its complex form works on both halves of a point at once in one
// vector register. Measured against the real chirp-z transforms, which take a complex
// one of n/2 points (n even) or of n points (n odd) and the split of its spectrum.
constexpr double kRealUnrolledShare = 0.48;
constexpr double kRealGeneralShare = 0.72;

// The passes over the factors of n, each weighted by share(p).
template <class Share>
double passesCost(int n, Share share)
{
    const int trials[] = {3, 4, 2, 5};
    int factors[netlib::kFactorTableSize];
    const int count = netlib::factorize(n, factors, trials, 4);
    double cost = 0.0;
    for (int k = 0; k < count; ++k)
        cost += share(factors[2 + k]) * passCost(factors[2 + k]);
    return cost;
}

} // namespace

double mixedRadixCost(int n)
{
    return passesCost(n, [](int) { return 1.0; });
}

double realMixedRadixCost(int n)
{
    return passesCost(n, [](int p) { return netlib::hasUnrolledPass(p) ? kRealUnrolledShare : kRealGeneralShare; });
}

double chirpCost(int n, bool doublePrecision)
{
    const double length = BluesteinFft<float>::convolutionSize(n);
    const double cost = kChirpCostPerStage * length / n * std::log2(length) + kChirpCallCost / n;
    return doublePrecision ? kDoubleChirpFactor * cost : cost;
}

} // namespace libfft_implementation
