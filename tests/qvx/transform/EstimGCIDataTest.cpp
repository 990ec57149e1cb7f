#include "transform/EstimGCIData.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "AllocationCounter.h"
#include "fft/SWindow.h"
#include "grelm/error.h"

namespace {

using qvx_internal::EstimGCIData;

// A frame of size N holding one negative impulse d samples after the centre
// of an odd Hann window, its phases referred to the window's centre, with a
// flat envelope.
struct ImpulseFrame {
    ImpulseFrame(int W, int N, int d) : window(grelm::allocator::aligned_allocator<float>())
    {
        window.init("hanning", W, 0.0f);
        int const bins = N / 2 + 1;
        amp.assign(static_cast<std::size_t>(bins), 0.0f);
        phase.assign(static_cast<std::size_t>(bins), 0.0f);
        env.resize(bins, 0.0f);
        envPhase.resize(bins, 0.0f);
        double const cw = window.centre();
        double const height = window.window()[static_cast<int>(cw) + d];
        for (int k = 0; k < bins; ++k) {
            amp[static_cast<std::size_t>(k)] = static_cast<float>(height);
            double const x = std::numbers::pi - 2.0 * std::numbers::pi * k * d / N;
            phase[static_cast<std::size_t>(k)] = static_cast<float>(std::remainder(x, 2.0 * std::numbers::pi));
        }
    }
    EstimGCIData::Slice slice(std::vector<float>& v) { return {v.data(), static_cast<int>(v.size()), 1}; }

    SWindow window;
    std::vector<float> amp, phase;
    grelm::Container::GrelmVectorDC<float> env, envPhase;
};

TEST(EstimGCIData, DelayOfTheClosureFromTheWindowCentre)
{
    constexpr float sr = 44100.0f;
    for (auto [W, N] : {std::pair{1023, 2048}, std::pair{2047, 2048}}) {
        for (int d : {-60, 0, 1, 40, 100}) {
            ImpulseFrame f(W, N, d);
            EstimGCIData gci;
            float const delay =
                gci.getDelay(f.slice(f.amp), f.slice(f.phase), f.env, f.envPhase, f.window, sr, 200.0f);
            EXPECT_NEAR(delay, d / sr, 1e-7) << "W " << W << " d " << d;
        }
    }
}

TEST(EstimGCIData, SearchStaysInsideTheFrameAndTheWindow)
{
    // A low f0 asks for more than the whole window; the search keeps to it.
    ImpulseFrame f(255, 256, 20);
    EstimGCIData gci;
    gci.reserve(256);
    gci.getDelay(f.slice(f.amp), f.slice(f.phase), f.env, f.envPhase, f.window, 8000.0f, 20.0f);
    // Later frames of the size allocate nothing.
    testing_support::AllocationCounter counter;
    float const delay = gci.getDelay(f.slice(f.amp), f.slice(f.phase), f.env, f.envPhase, f.window, 8000.0f, 20.0f);
    EXPECT_LE(gci.mSegment.size(), 255);
    EXPECT_GE(delay, -127.0f / 8000.0f);
    EXPECT_LE(delay, 127.0f / 8000.0f);
    EXPECT_EQ(counter.count(), 0);

    // A fundamental so high that the search window has no sample.
    EXPECT_THROW(gci.getDelay(f.slice(f.amp), f.slice(f.phase), f.env, f.envPhase, f.window, 8000.0f, 1.0e5f),
                 grelm::error);
}

} // namespace
