#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <string>

#include "EnvelopeRig.h"
#include "grelm/QVXError.h"

namespace {

using grelm::Container::GrelmVector;
using grelm::Container::GrelmVectorDC;
using qvx_internal::EnvelopeProcessor;
using qvx_internal::freqDistort;
using qvx_internal::getMaxLoc;
using qvx_test::EnvelopeRig;
using Amp = EnvelopeProcessor::AmpEnv;
using Pha = EnvelopeProcessor::PhaseEnv;

// An envelope of 513 bins whose value at bin k is k (so a warped value tells
// its source position), or given by f.
template <class F>
Amp ramp(F const& f, int bins = 513)
{
    Amp a;
    GrelmVectorDC<float> v;
    v.resize(bins);
    for (int k = 0; k < bins; ++k)
        v[k] = f(k);
    a.assignComponent(v, 15, true, 0.5f);
    return a;
}

Amp ramp() { return ramp([](int k) { return static_cast<float>(k); }); }

struct Warp {
    EnvelopeRig rig;
    std::unique_ptr<EnvelopeProcessor> proc;
    std::unique_ptr<DataFrameAna> frame;
    Amp in = ramp(), out;
    Pha inPha, outPha;

    explicit Warp(double tau, void (*set)(ParametresAnalyseur&) = nullptr)
    {
        if (set)
            set(rig.params());
        proc = rig.make();
        frame = rig.frame(tau);
    }

    void run(float f0 = -1.0f) { proc->warpEnvelope(*frame, f0, in, inPha, out, outPha); }
};

TEST(EnvelopeWarp, NoTranspositionCopies)
{
    Warp w(1.0);
    GrelmVectorDC<float> p;
    p.resize(513);
    p[7] = 0.25f;
    w.inPha.assignComponent(p, 11);
    w.run();
    ASSERT_EQ(w.out.values.size(), 513);
    for (int k = 0; k < 513; ++k)
        ASSERT_EQ(w.out.values[k], k);
    EXPECT_EQ(w.out.mCont, 15);
    EXPECT_TRUE(w.out.mIsLog);
    EXPECT_EQ(w.out.enerNormFact, 0.5f);
    // The phase is copied even without an envelope phase.
    EXPECT_EQ(w.outPha.values[7], 0.25f);
    EXPECT_EQ(w.outPha.mCont, 11);
}

TEST(EnvelopeWarp, FullCompensation)
{
    // tau = 2: T = [0, 512], O = [0, 1024]; bins from 256 on take the last value.
    Warp w(2.0);
    w.run();
    for (int k = 0; k <= 256; ++k)
        ASSERT_FLOAT_EQ(w.out.values[k], std::min(2.0f * k, 512.0f)) << k;
    for (int k = 256; k < 513; ++k)
        ASSERT_EQ(w.out.values[k], 512.0f) << k;
}

TEST(EnvelopeWarp, PivotedCompensation)
{
    struct Case {
        char const* name;
        void (*set)(ParametresAnalyseur&);
        double tau;
        float f0;
        float pivot;
    } const cases[] = {
        // 500 Hz at 44.1 kHz, N 1024.
        {"in Hz", [](ParametresAnalyseur& p) { p.envTr = 500.0f; p.envTrInHz = true; }, 0.5, -1.0f, 11.609977f},
        // Twice f0 200 Hz: the bin of 400 Hz.
        {"multiple of f0", [](ParametresAnalyseur& p) { p.envTr = 2.0f; }, 0.5, 200.0f,
         static_cast<float>(1024 * (400.0 * (1.0 / 44100.0)))},
    };
    for (Case const& c : cases) {
        Warp w(c.tau, c.set);
        w.run(c.f0);
        int const e = static_cast<int>(c.pivot);
        for (int k = 0; k <= e; ++k)
            ASSERT_FLOAT_EQ(w.out.values[k], static_cast<float>(k)) << c.name << " " << k;
        // Above the pivot the source position rises linearly to 256 at bin 512.
        for (int k = e + 1; k < 513; ++k) {
            float const expected = c.pivot + (k - c.pivot) * (256.0f - c.pivot) / (512.0f - c.pivot);
            ASSERT_NEAR(w.out.values[k], expected, 1e-3f) << c.name << " " << k;
        }
        EXPECT_NEAR(w.out.values[512], 256.0f, 1e-3f) << c.name;
    }
}

// Without f0 the pivot is the multiple of the envelope's first maximum,
// refined between bins.
TEST(EnvelopeWarp, PivotFromTheFirstMaximum)
{
    Warp w(0.5, [](ParametresAnalyseur& p) { p.envTr = 2.0f; });
    w.in = ramp([](int k) { return static_cast<float>(std::exp(-0.5 * (k - 10.3) * (k - 10.3) / 9.0)); });
    GrelmVector<float> positions;
    grelm::grelm_indices::Range<int> range;
    GrelmVector<float> amp;
    amp.resize(513);
    for (int k = 0; k < 513; ++k)
        amp[k] = w.in.values[k];
    w.proc->getWarpFun(amp, range, positions, 0.5f, -1.0f);
    float const pivot = 2.0f * (10.0f + getMaxLoc(amp[9], amp[10], amp[11]));
    EXPECT_NEAR(pivot, 20.6f, 0.05f);
    EXPECT_EQ(range.start, 0);
    EXPECT_EQ(range.end, 512);
    for (int k = 0; k <= 20; ++k)
        EXPECT_EQ(positions[k], static_cast<float>(k));
    EXPECT_NEAR(positions[512], 256.0f, 1e-3f);
}

// A pivot past the top of the compensated band (a high f0 times the
// factor) compensates fully instead of stopping the run.
TEST(EnvelopeWarp, PivotPastTheTopCompensatesFully)
{
    // A pivot of 20 f0, and one of 1e30 Hz, which no bin number holds.
    for (double tau : {0.5, 1.5}) {
        Warp w(tau, [](ParametresAnalyseur& p) { p.envTr = 20.0f; });
        ASSERT_NO_THROW(w.run(1500.0f)) << tau;
        for (int k = 0; k < 513; ++k)
            ASSERT_FLOAT_EQ(w.out.values[k], std::min(static_cast<float>(tau) * k, 512.0f)) << tau << " " << k;
    }
    for (double tau : {0.5, 1.5}) {
        Warp w(tau, [](ParametresAnalyseur& p) {
            p.envTr = 1e30f;
            p.envTrInHz = true;
        });
        ASSERT_NO_THROW(w.run(1500.0f)) << tau;
        for (int k = 0; k < 513; ++k)
            ASSERT_FLOAT_EQ(w.out.values[k], std::min(static_cast<float>(tau) * k, 512.0f)) << tau << " " << k;
    }
}

// A warping function from a parameter file: K pairs (source, target) Hz.
TEST(EnvelopeWarp, WarpingFunction)
{
    struct Case {
        char const* name;
        char const* entry;
        char const* error;
    } const cases[] = {
        {"moves 1000 Hz to 1500 Hz", "0 0 1000 1500 22050 22050", nullptr},
        {"decreasing targets", "0 0 1000 3000 1500 2000 22050 22050", "decrease"},
    };
    for (Case const& c : cases) {
        auto const path = std::filesystem::path(::testing::TempDir()) / "envwarp.txt";
        std::string const K = std::string(c.entry).size() > 30 ? "4" : "3";
        std::string const name =
            qvx_test::writeFile(path, K + "\n0 " + c.entry + "\n10 " + c.entry + "\n");
        Warp w(1.0, nullptr);
        w.rig.params().envWarp = name;
        w.proc = w.rig.make();
        EXPECT_TRUE(w.proc->transformsWithoutTransposition());
        if (c.error) {
            try {
                w.run();
                ADD_FAILURE() << c.name;
            } catch (qvx_2_99_94::ParameterFileError const& e) {
                EXPECT_NE(std::string(e.what()).find(c.error), std::string::npos) << e.what();
            }
        } else {
            w.run();
            float const b1000 = static_cast<float>(1024 * 1000.0 / 44100.0);
            float const b1500 = static_cast<float>(1024 * 1500.0 / 44100.0);
            // The value at 1000 Hz now sits at 1500 Hz.
            int const k = static_cast<int>(b1500);
            EXPECT_NEAR(w.out.values[k], k * b1000 / b1500, 1e-3f);
            EXPECT_FLOAT_EQ(w.out.values[0], 0.0f);
            EXPECT_FLOAT_EQ(w.out.values[512], 512.0f);
            // The band above is compressed: above 1500 Hz sources advance faster than targets.
            EXPECT_GT(w.out.values[300] - w.out.values[200], 99.0f);
        }
        std::filesystem::remove(path);
    }
}

TEST(FreqDistort, Coverage)
{
    Amp const x = ramp();
    GrelmVectorDC<float> y;
    auto vec = [](std::initializer_list<float> v) {
        GrelmVector<float> out;
        out.resize(static_cast<int>(v.size()));
        int i = 0;
        for (float f : v)
            out[i++] = f;
        return out;
    };
    EXPECT_NO_THROW(freqDistort(vec({0, 512}), vec({0, 512}), x.values, y));
    EXPECT_THROW(freqDistort(vec({0, 500}), vec({0, 500}), x.values, y), qvx_2_99_94::InternalError);
    EXPECT_THROW(freqDistort(vec({0, 512}), vec({0}), x.values, y), qvx_2_99_94::InternalError);
    // A vertical step (equal targets) is skipped.
    EXPECT_NO_THROW(freqDistort(vec({0, 100, 100, 512}), vec({0, 50, 150, 512}), x.values, y));
    EXPECT_FLOAT_EQ(y[50], 25.0f);
    EXPECT_FLOAT_EQ(y[100], 150.0f);
    // Targets far past the axis (1e11 Hz, or beyond what a float holds) are
    // limited before they become bins: the axis takes the stretched start.
    for (float far : {2.3e9f, std::numeric_limits<float>::infinity()}) {
        ASSERT_NO_THROW(freqDistort(vec({0, 100, far}), vec({0, 100, 200}), x.values, y)) << far;
        EXPECT_FLOAT_EQ(y[100], 100.0f) << far;
        EXPECT_NEAR(y[512], 100.0f, 1e-3f) << far;
    }
    // Empty maps copy.
    freqDistort(GrelmVector<float>(), GrelmVector<float>(), x.values, y);
    EXPECT_EQ(y.size(), 513);
    EXPECT_EQ(y[400], 400.0f);
}

TEST(FreqDistort, MaxLoc)
{
    EXPECT_EQ(getMaxLoc(1, 2, 1), 0.0f);
    EXPECT_GT(getMaxLoc(1, 2, 2), 0.0f);
    EXPECT_LT(getMaxLoc(2, 2, 1), 0.0f);
    EXPECT_EQ(getMaxLoc(3, 3, 3), 0.0f);
    // The parabola through the logs of a Gaussian finds its centre.
    auto g = [](double k) { return static_cast<float>(std::exp(-0.5 * (k - 0.3) * (k - 0.3))); };
    EXPECT_NEAR(getMaxLoc(g(-1), g(0), g(1)), 0.3f, 1e-5f);
}

} // namespace
