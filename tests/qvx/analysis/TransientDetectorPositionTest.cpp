/*
 * Tests the transient peak, start, end and spread that getTransStartEndPosition finds in a single
 * frame. Locate turns a sample envelope into a packed spectrum through a real FFT and hands it to
 * the chain's Fft as one peak region spanning every bin. Each test then compares the returned peak
 * and the start and end outputs with sample positions converted to times by at. The last two tests
 * check which outputs a given step leaves untouched, and that a silent envelope yields no NaN.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "FftChain.h"
#include "fft/libfft.h"

namespace {

using qvx_test::AnalysisRig;
using qvx_test::FftChain;

// The tests expect the negation of this value as the start whenever no start is found.
constexpr double kNoTime = 4611686018427387904.0;

// Locates the envelope x (W samples) as the one transient peak of a frame
// whose packed spectrum is x's transform.
struct Locate {
    explicit Locate(int n) : rig(n), chain(rig) {}

    double run(std::function<double(int)> const& envelope, int step, double& start, double& end, double& spread,
               double t = 1.0)
    {
        // The window equals the transform length, so the envelope fills the whole transform with
        // no zero padding.
        int const N = rig.L, W = rig.L;
        // The two extra floats give room for the packed output that realfft writes in place.
        std::vector<float> x(N + 2, 0.0f);
        for (int i = 0; i < W; ++i)
            x[i] = static_cast<float>(envelope(i));
        libfft::realfft(x.data(), x.data(), N, 1, nullptr);
        grelm::Container::GrelmVectorDC<DataFrame::Cplx> spectrum;
        spectrum.resize(N / 2);
        for (int k = 0; k < N / 2; ++k)
            spectrum[k] = DataFrame::Cplx(x[2 * k], x[2 * k + 1]);
        grelm::Container::GrelmVector<grelm::grelm_indices::BoolEl> bins;
        // Every bin is flagged, so no bin is excluded from the search.
        bins.resize(N / 2 + 1, true);
        grelm::Container::GrelmVectorDC<int> minima, peaks;
        // One region, from bin 0 to N/2, with its single peak at bin 1.
        minima.resize(2);
        minima[0] = 0;
        minima[1] = N / 2;
        peaks.resize(1);
        peaks[0] = 1;
        AnaFrame frame(N + 2, 0x800, false, DataFrame::Allocator());
        return chain.fft->getTransStartEndPosition(t, bins, frame.mAmp, frame.mPha, spectrum, minima, peaks, step, W,
                                                   start, end, spread);
    }
    // Converts a sample index to a time measured from the window centre at t. With L 512, sample
    // 100 gives t + (100 - 255.5) / sr.
    double at(double t, double samples) const { return t + (samples - (rig.L - 1) / 2.0) / rig.sr; }

    AnalysisRig rig;
    FftChain chain;
};

TEST(TransientDetectorPositionTest, EnvelopeShapes)
{
    Locate l(512);
    // The tolerance allows one and a half samples of error for start and end.
    double const tol = 1.5 / l.rig.sr;
    struct Case {
        char const* name;
        std::function<double(int)> envelope;
        double peakAt, startAt, endAt; // samples; NAN: not checked, -1: no start
    };
    std::vector<Case> const cases = {
        {"peak at sample 0: no start", [](int n) { return 1.0 - n / 600.0; }, 0, -1, NAN},
        {"floor above a third: end a window after the peak",
         [](int n) { return n <= 100 ? n / 100.0 : std::max(0.5, 1.0 - (n - 100) / 200.0); }, 100, NAN,
         100 + 511},
        {"zero at b", [](int n) { return n <= 100 ? n / 100.0 : std::max(0.0, 1.0 - (n - 100) / 200.0); }, 100, NAN,
         300},
        {"zero to 100, rise to 200", [](int n) { return n <= 100 ? 0.0 : std::max(0.0, 1.0 - std::abs(n - 200) / 100.0); },
         200, 100, NAN},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        double start = 0, end = 0, spread = 0;
        // With step 1 the test expects start, end and spread to be written.
        double const peak = l.run(c.envelope, 1, start, end, spread);
        EXPECT_NEAR(peak, l.at(1.0, c.peakAt), 1e-9);
        if (c.startAt < 0) {
            EXPECT_EQ(start, -kNoTime);
        } else if (!std::isnan(c.startAt)) {
            EXPECT_NEAR(start, l.at(1.0, c.startAt), tol);
        }
        if (!std::isnan(c.endAt)) {
            EXPECT_NEAR(end, l.at(1.0, c.endAt), tol);
        }
        EXPECT_GT(spread, 0.0);
    }
}

TEST(TransientDetectorPositionTest, OutputsNotAskedForKeepTheirValues)
{
    Locate l(256);
    double start = -1, end = -1, spread = -1;
    // With step 4, none of the three outputs is written, so their preset -1 values must survive.
    l.run([](int n) { return n == 40 ? 1.0 : 0.1; }, 4, start, end, spread);
    EXPECT_EQ(start, -1);
    EXPECT_EQ(end, -1);
    EXPECT_EQ(spread, -1);
}

// An envelope without energy must not divide 0 by 0: no spread, no NaN.
TEST(TransientDetectorPositionTest, SilentEnvelopeHasNoSpread)
{
    Locate l(256);
    double start = 0, end = 0, spread = 0;
    // With step 8, the test expects spread and start to be written, each with its "nothing found"
    // value.
    double const peak = l.run([](int) { return 0.0; }, 8, start, end, spread);
    EXPECT_EQ(spread, Fft::kNoSpread);
    EXPECT_EQ(start, -kNoTime);
    EXPECT_FALSE(std::isnan(peak));
    EXPECT_FALSE(std::isnan(end));
}

} // namespace
