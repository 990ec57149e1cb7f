// A stereo run from an argument vector, stretched by 2 with randomised
// phases: phase synchronisation across channels ("-icps") keeps the phase
// difference between the channels below its limit, and the randomisation
// path allocates nothing once the run has warmed up.

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

#include "AllocationCounter.h"
#include "QvxTestSupport.h"
#include "api/RunInterface.h"
#include "grelm/LangMessages.h"

namespace {

using namespace qvx_2_99_94;

constexpr double kSr = 44100;
constexpr int kDelay = 8;
constexpr int kBlock = 256;

std::string storedText()
{
    char text[4096];
    getErrorMessage(text, sizeof text);
    return text;
}

// White noise on the left, the same delayed by kDelay samples on the right, interleaved.
std::vector<float> delayedPair(int frames)
{
    std::vector<float> left(static_cast<std::size_t>(frames + kDelay));
    unsigned state = 4242;
    for (float& v : left) {
        state = state * 1664525u + 1013904223u;
        v = static_cast<float>(0.5 * ((state >> 8) / double(1 << 24) - 0.5));
    }
    std::vector<float> x(static_cast<std::size_t>(2 * frames));
    for (int i = 0; i < frames; ++i) {
        x[static_cast<std::size_t>(2 * i)] = left[static_cast<std::size_t>(i + kDelay)];
        x[static_cast<std::size_t>(2 * i + 1)] = left[static_cast<std::size_t>(i)];
    }
    return x;
}

struct StereoStretch {
    explicit StereoStretch(bool icps)
    {
        qvx_test::loadBuiltCatalogue();
        set_quiet();
        std::vector<char const*> args {"qvx", "-quiet", "-M2048", "-N2048", "-A", "-Z", "-Imem", "-nmt", "-numC", "2",
                                       "-D2", "-rnd_force", "-Vuf", "-4"};
        if (icps) {
            args.push_back("-icps");
            args.push_back("1500,1,2");
        }
        args.push_back("-R44100");
        args.push_back("--");
        int latency = 0;
        result = qvxinit(static_cast<int>(args.size()), args.data(), &run, kBlock, 0, &latency);
    }
    ~StereoStretch() { shutdown(run); }

    // Feeds frames [from, to) in blocks and keeps whatever comes out.
    void feed(std::vector<float> const& x, int from, int to)
    {
        for (int at = from; at + kBlock <= to; at += kBlock) {
            ASSERT_GE((process<float, float>(run, x.data() + 2 * at, kBlock, nullptr, 0)), 0) << storedText();
            int level = 0;
            int got;
            while ((got = getOutput<float>(run, chunk.data(), kBlock, &level)) > 0)
                out.insert(out.end(), chunk.begin(), chunk.begin() + 2 * got);
        }
    }

    P_handle* run = nullptr;
    int result = -1;
    std::vector<float> chunk = std::vector<float>(2 * kBlock);
    std::vector<float> out;
};

// Per bin below the limit, the cross spectrum R·conj(L) summed over
// half-overlapping hanning frames.
std::vector<std::complex<double>> crossSpectrum(std::vector<float> const& x, std::size_t from, std::size_t to)
{
    int const N = 2048;
    int const top = static_cast<int>(1500.0 * N / kSr);
    std::vector<std::complex<double>> basis(static_cast<std::size_t>(top * N));
    for (int k = 0; k < top; ++k)
        for (int n = 0; n < N; ++n)
            basis[static_cast<std::size_t>(k * N + n)] =
                std::polar(0.5 - 0.5 * std::cos(2 * M_PI * n / N), -2 * M_PI * k * n / N);
    std::vector<std::complex<double>> c(static_cast<std::size_t>(top));
    for (std::size_t start = from; start + N <= to; start += N / 2) {
        float const* frame = x.data() + 2 * start;
        for (int k = 1; k < top; ++k) {
            std::complex<double> L, R;
            std::complex<double> const* e = basis.data() + static_cast<std::size_t>(k * N);
            for (int n = 0; n < N; ++n) {
                L += static_cast<double>(frame[2 * n]) * e[n];
                R += static_cast<double>(frame[2 * n + 1]) * e[n];
            }
            c[static_cast<std::size_t>(k)] += R * std::conj(L);
        }
    }
    return c;
}

// The energy-weighted mean distance between the inter-channel phase of the
// output and that of the input, in radians.
double phaseError(std::vector<std::complex<double>> const& in, std::vector<std::complex<double>> const& out)
{
    double weighted = 0, weights = 0;
    for (std::size_t k = 1; k < in.size(); ++k) {
        double const d = std::remainder(std::arg(out[k]) - std::arg(in[k]), 2 * M_PI);
        weighted += std::abs(out[k]) * std::fabs(d);
        weights += std::abs(out[k]);
    }
    return weighted / weights;
}

TEST(StereoStretchTest, PhaseSynchronisationKeepsTheInterChannelPhaseBelowItsLimit)
{
    int const frames = 4 * 44100;
    std::vector<float> const x = delayedPair(frames);
    auto const in = crossSpectrum(x, 4096, static_cast<std::size_t>(frames) - 4096);
    double error[2] = {};
    for (bool icps : {false, true}) {
        StereoStretch s(icps);
        ASSERT_EQ(s.result, 0) << storedText();
        s.feed(x, 0, frames);
        std::size_t const got = s.out.size() / 2;
        ASSERT_GT(got, static_cast<std::size_t>(1.5 * frames)) << icps;
        error[icps] = phaseError(in, crossSpectrum(s.out, 8192, got - 8192));
    }
    EXPECT_LE(error[1], 0.1);
    EXPECT_GT(error[0], 0.3); // without it the randomised phases drift apart
}

// Once the first second has sized everything, randomising the phases of
// both channels allocates nothing.
TEST(StereoStretchTest, TheRandomisationPathAllocatesNothingAfterWarmUp)
{
    int const frames = 3 * 44100;
    std::vector<float> const x = delayedPair(frames);
    StereoStretch s(true);
    ASSERT_EQ(s.result, 0) << storedText();
    s.out.reserve(static_cast<std::size_t>(6 * frames));
    s.feed(x, 0, 44100);
    testing_support::AllocationCounter counter;
    s.feed(x, 44100, frames);
    EXPECT_EQ(counter.count(), 0);
}

} // namespace
