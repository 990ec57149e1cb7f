/*
 * Builds the reference data the FFT tests compare against. randomSignal gives deterministic random
 * signals. The forward DFTs are computed by FFTW in long double, and the real DFT is repacked from
 * FFTW's n/2 + 1 bins into the library's layout. Every FFTW plan is created, run and destroyed
 * under one mutex, so tests on several threads can call these functions.
 */
#include "FftReference.h"

#include <fftw3.h>

#include <mutex>
#include <random>

namespace fft_reference {

namespace {

// FFTW's planner is not thread-safe.
std::mutex gPlannerMutex;

} // namespace

std::vector<double> randomSignal(long n, unsigned seed)
{
    // The seed mixes in n, so each length draws its own sequence, while the same n and seed repeat
    // it.
    std::mt19937 generator(static_cast<unsigned>(n) * 7919u + seed);
    std::uniform_real_distribution<double> uniform(-1.0, 1.0);
    std::vector<double> x(n);
    for (double& v : x)
        v = uniform(generator);
    return x;
}

std::vector<long double> packedRealDft(const std::vector<double>& signal)
{
    const int n = static_cast<int>(signal.size());
    std::vector<long double> in(signal.begin(), signal.end());
    // The r2c output holds n/2 + 1 bins as interleaved pairs.
    std::vector<long double> out(2 * (n / 2 + 1));
    {
        // The lock covers planning, execution and destruction; the packing after the block needs
        // no lock.
        std::lock_guard<std::mutex> lock(gPlannerMutex);
        fftwl_plan plan = fftwl_plan_dft_r2c_1d(n, in.data(), reinterpret_cast<fftwl_complex*>(out.data()),
                                                FFTW_ESTIMATE);
        fftwl_execute(plan);
        fftwl_destroy_plan(plan);
    }
    // Worked example for n = 5, m = 2: [0] is DC, [1] = out[5] (imaginary part of bin 2), [2..3]
    // hold bin 1, and [4] = out[4] (real part of bin 2). For n = 6, [1] = out[6], the real part of
    // bin 3.
    std::vector<long double> packed(n);
    packed[0] = out[0];
    // For even n, bins 0 and n/2 are purely real, so dropping their imaginary parts loses nothing.
    if (n % 2 == 0) {
        if (n >= 2)
            packed[1] = out[n];
        for (int k = 1; k < n / 2; ++k) {
            packed[2 * k] = out[2 * k];
            packed[2 * k + 1] = out[2 * k + 1];
        }
    } else if (n > 1) {
        const int m = (n - 1) / 2;
        for (int k = 1; k < m; ++k) {
            packed[2 * k] = out[2 * k];
            packed[2 * k + 1] = out[2 * k + 1];
        }
        // the last value moves to index 1: the imaginary part of bin m
        packed[1] = out[2 * m + 1];
        packed[n - 1] = out[2 * m];
    }
    return packed;
}

std::vector<long double> complexDft(const std::vector<double>& signal)
{
    // The signal holds interleaved pairs, so n is half its length.
    const int n = static_cast<int>(signal.size() / 2);
    std::vector<long double> in(signal.begin(), signal.end());
    std::vector<long double> out(2 * n);
    std::lock_guard<std::mutex> lock(gPlannerMutex);
    fftwl_plan plan = fftwl_plan_dft_1d(n, reinterpret_cast<fftwl_complex*>(in.data()),
                                        reinterpret_cast<fftwl_complex*>(out.data()), FFTW_FORWARD, FFTW_ESTIMATE);
    fftwl_execute(plan);
    fftwl_destroy_plan(plan);
    return out;
}

} // namespace fft_reference
