#include "fft/TransformCosts.h"

#include <cmath>

#include "fft/BluesteinFft.h"
#include "fft/NetlibFactors.h"

namespace libfft_implementation {

namespace {

// Per point of one pass: the unrolled radices, then the general pass, whose direct DFT
// grows with its prime.
double passCost(int radix)
{
    switch (radix) {
    case 2:
        return 1.2;
    case 3:
        return 1.5;
    case 4:
        return 1.8;
    case 5:
        return 2.1;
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

} // namespace

double mixedRadixCost(int n)
{
    const int trials[] = {3, 4, 2, 5};
    int factors[netlib::kFactorTableSize];
    const int count = netlib::factorize(n, factors, trials, 4);
    double cost = 0.0;
    for (int k = 0; k < count; ++k)
        cost += passCost(factors[2 + k]);
    return cost;
}

double chirpCost(int n, bool doublePrecision)
{
    const double length = BluesteinFft<float>::convolutionSize(n);
    const double cost = kChirpCostPerStage * length / n * std::log2(length) + kChirpCallCost / n;
    return doublePrecision ? kDoubleChirpFactor * cost : cost;
}

} // namespace libfft_implementation
