/*
 * Exercises the raw FFT analysis module that new_raw_fft creates. The tests cover size rounding
 * and refusal, fatal settings, sine frequencies, amplitude and power scaling, and centre-referred
 * phases checked against a direct DFT. They also cover which outputs a request mask fills,
 * silence, end of data, and steady frames that allocate nothing. Each test builds an AnalysisRig
 * and writes the FFT size and output mask into its globals, because new_raw_fft reads them from
 * there. RawFft then creates the module and connects it to the rig's source. A frame is made by
 * filling the source and calling run with a hop, and the returned FftFrame is read afterwards.
 */
#include "analysis/Fft_Module.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "AllocationCounter.h"
#include "AnalysisRig.h"
#include "MessageCapture.h"
#include "QvxTestSupport.h"
#include "framework/FftFrame.h"
#include "grelm/QVXError.h"

namespace {

using qvx_test::AnalysisRig;

// The union of every output flag, so one request makes the module fill all its outputs; used where
// sizes or allocations of every output are checked.
constexpr int kAll = Fft_Module::kSignal | Fft_Module::kComplex | Fft_Module::kAmp | Fft_Module::kPhase |
                     Fft_Module::kFreq | Fft_Module::kTimeReass | Fft_Module::kTimeReassEnergy |
                     Fft_Module::kFreqReass | Fft_Module::kComplexTrend;

// Owns one module for analysis slot 0 and keeps the frame its connect returned, which stays the
// same object across runs so tests can read it after each run.
struct RawFft {
    RawFft(AnalysisRig& rig, int request, int fftSize = 0)
    {
        // A size of 0 means the rig's window length, so N = L unless a test asks for a larger
        // transform, such as 2048 for a 2001-sample window.
        rig.globals.analyseur[0].fftSize = fftSize ? fftSize : rig.L;
        rig.globals.rawAnalysisMode[0] = request;
        // The settings must already be in the globals here, since they are read at creation; the
        // later mask changes in OnlyRequestedOutputsAreFilled show the mask is also read again on
        // each run.
        module.reset(static_cast<Fft_Module*>(new_raw_fft(&rig.globals, 0, 0, rig.globals.analyseur[0], false)));
        out = static_cast<FftFrame*>(module->connect(&rig.source));
    }
    // The hop is set on the input frame before every run; the reassignment test shows it decides
    // whether frequencies come from the phase advance or from reassignment.
    int run(double hop)
    {
        module->mInput->mHop2 = hop;
        return module->run(true);
    }
    std::unique_ptr<Fft_Module> module;
    FftFrame* out = nullptr;
};

class RawFftSize : public ::testing::TestWithParam<std::tuple<int, int, bool>> {};

// Each tuple is (requested, chosen, warned): 1000 rounds up to 1024 with a warning, 1 and -5 are
// raised to 2 with a warning, and 2, 1024 and 1<<30 pass unchanged; the chosen size must also be
// recorded in g.fftSize[0].
TEST_P(RawFftSize, RoundsUpToAPowerOfTwo)
{
    qvx_test::loadBuiltCatalogue();
    auto [requested, chosen, warned] = GetParam();
    Globals g(0, nullptr);
    g.analyseur[0].fftSize = requested;
    qvx_test::MessageCapture capture;
    std::unique_ptr<Module> m(new_raw_fft(&g, 0, 0, g.analyseur[0], false));
    EXPECT_EQ(static_cast<Fft_Module&>(*m).fftSize(), chosen);
    EXPECT_EQ(g.fftSize[0], chosen);
    // The warning text names the requested size, so searching the captured output tells whether
    // this case was warned about.
    std::string const warning = "the FFT size " + std::to_string(requested) + " is not a power of two";
    EXPECT_EQ(capture.output().find(warning) != std::string::npos, warned) << capture.output();
}

INSTANTIATE_TEST_SUITE_P(Sizes, RawFftSize,
                         ::testing::Values(std::tuple{1000, 1024, true}, std::tuple{1024, 1024, false},
                                           std::tuple{2, 2, false}, std::tuple{1, 2, true},
                                           std::tuple{-5, 2, true}, std::tuple{1 << 30, 1 << 30, false}));

// One past 1<<30 cannot be rounded up to any accepted power of two, so rawFftSize throws a
// QVXError whose text contains "too large".
TEST(Fft_ModuleTest, SizesBeyondTheLargestPowerOfTwoAreRefused)
{
    qvx_test::loadBuiltCatalogue();
    std::string const text =
        qvx_test::thrownText<qvx_2_99_94::QVXError>([] { rawFftSize((1 << 30) + 1); });
    EXPECT_NE(text.find("too large"), std::string::npos) << text;
}

// Creating a 512-point module for a 600-sample window succeeds; the error is expected only when
// run is called.
TEST(Fft_ModuleTest, WindowLongerThanTheFftIsFatal)
{
    qvx_test::loadBuiltCatalogue();
    AnalysisRig rig(600);
    RawFft raw(rig, Fft_Module::kComplex, 512);
    std::string const text = qvx_test::thrownText<qvx_2_99_94::QVXError>([&] { raw.run(128); });
    EXPECT_NE(text.find("a window of 600 samples does not fit an FFT of size 512"), std::string::npos) << text;
}

// A 1000 Hz sine of 0.5 at 48 kHz, N = L = 2048, Hann: frequencies on its bins.
TEST(Fft_ModuleTest, SineFrequencyByPhaseAdvanceAndByReassignment)
{
    // At 48 kHz with N = 2048 the bin spacing is 48000/2048 ≈ 23.44 Hz, so 1000 Hz lies at bin ≈
    // 42.7 and bins 42 to 44 carry the sine. Hop 256 gives phase-advance frequencies within 0.05
    // Hz. Hop 1536 sets mNoUnwrap and gives reassigned frequencies within 0.5 Hz.
    struct Case {
        double hop;
        bool reassigned;
        double tolerance;
    } const cases[] = {{256, false, 0.05}, {1536, true, 0.5}};
    for (Case const& c : cases) {
        AnalysisRig rig(2048);
        RawFft raw(rig, Fft_Module::kAmp | Fft_Module::kPhase | Fft_Module::kFreq);
        rig.sine(0.5, 1000.0, 0.3, 0);
        raw.run(c.hop);
        rig.sine(0.5, 1000.0, 0.3, c.hop);
        raw.run(c.hop);
        EXPECT_EQ(raw.out->mNoUnwrap, c.reassigned);
        for (int k = 42; k <= 44; ++k)
            EXPECT_NEAR(raw.out->mFreq[k], 1000.0, c.tolerance) << "hop " << c.hop << " bin " << k;
    }
}

// f = 100·48000/2048 ≈ 2343.75 Hz puts the sine exactly on bin 100, so mAmpScale·mAmp[100] gives
// back the amplitude 0.5. The squared amplitudes summed over every bin, scaled by mWinEnergyNorm
// and divided by N = 2048, give 0.25, the square of that amplitude.
TEST(Fft_ModuleTest, NormalisationFactorsGiveAmplitudeAndPower)
{
    AnalysisRig rig(2048);
    RawFft raw(rig, Fft_Module::kAmp | Fft_Module::kPhase);
    double const f = 100 * 48000.0 / 2048;
    rig.sine(0.5, f, 0.0, 0);
    raw.run(256);
    EXPECT_NEAR(raw.out->mAmpScale * raw.out->mAmp[100], 0.5, 1e-5);
    double energy = 0;
    for (int k = 0; k < raw.out->mAmp.size(); ++k)
        energy += double(raw.out->mAmp[k]) * raw.out->mAmp[k];
    EXPECT_NEAR(raw.out->mWinEnergyNorm * energy / 2048, 0.25, 1e-4);
}

// Phases referred to the window centre agree with a double-precision DFT of
// the windowed frame turned by the centre's linear phase, wherever the bin is
// above -60 dB.
TEST(Fft_ModuleTest, CentreReferredPhasesMatchADirectTransform)
{
    // With L = 2001 the centre (L−1)/2 is sample 1000, so the expected phase is the DFT bin turned
    // by 2πk·1000/2048. Bins below peak·1e-3, which is −60 dB in amplitude, are skipped.
    // std::remainder wraps the difference into [−π, π]. At least four bins must pass the
    // threshold, so the check cannot succeed on nothing.
    AnalysisRig rig(2001);
    RawFft raw(rig, Fft_Module::kAmp | Fft_Module::kPhase, 2048);
    rig.sine(0.5, 1234.5, 1.1, 0);
    raw.run(256);
    auto const& w = rig.globals.windows[0][0].window();
    std::vector<double> x(rig.L);
    for (int i = 0; i < rig.L; ++i)
        x[i] = double(rig.source.mBD[i]) * w[i];
    double const centre = (rig.L - 1) / 2.0;
    float peak = 0;
    for (int k = 0; k <= 1024; ++k)
        peak = std::max(peak, raw.out->mAmp[k]);
    int checked = 0;
    for (int k = 1; k < 1024; ++k) {
        if (raw.out->mAmp[k] < peak * 1e-3f)
            continue;
        double const expected = std::arg(qvx_test::dftBin(x, 2048, k) * std::polar(1.0, 2 * M_PI * k * centre / 2048));
        EXPECT_NEAR(std::remainder(raw.out->mPha[k] - expected, 2 * M_PI), 0.0, 1e-4) << "bin " << k;
        ++checked;
    }
    EXPECT_GT(checked, 3);
}

// With N = L = 1024: after a reset, even hop 1536 is not reassigned. Hops 256 and 512 use the
// phase advance. Hops 513 and 1 switch to reassignment, while 1.5 does not. Frequencies are marked
// valid in every case.
TEST(Fft_ModuleTest, ReassignmentOnlyWhenThePhaseAdvanceCannotServe)
{
    struct Case {
        bool afterReset;
        double hop;
        bool reassigned;
    } const cases[] = {{true, 1536, false}, {false, 256, false}, {false, 512, false},
                       {false, 513, true},  {false, 1, true},    {false, 1.5, false}};
    for (Case const& c : cases) {
        AnalysisRig rig(1024);
        RawFft raw(rig, Fft_Module::kFreq);
        rig.sine(0.5, 1000.0, 0.0, 0);
        raw.run(256);
        if (c.afterReset)
            raw.module->reset();
        raw.run(c.hop);
        EXPECT_EQ(raw.out->mNoUnwrap, c.reassigned) << "hop " << c.hop;
        EXPECT_TRUE(raw.out->mFreqValid);
    }
}

// With N = 1024 and L = 1000 the signal keeps 1000 samples, the complex view holds 512 values, and
// every per-bin output holds N/2+1 = 513. mAuxC[0] comes out as L/2 = 500.
TEST(Fft_ModuleTest, OnlyRequestedOutputsAreFilled)
{
    AnalysisRig rig(1000);
    RawFft raw(rig, kAll, 1024);
    rig.sine(0.25, 3000.0, 0.0, 0);
    raw.run(250);
    FftFrame& out = *raw.out;
    EXPECT_EQ(out.mBD.size(), 1000);
    EXPECT_EQ(out.mCplxView.size(), 512);
    EXPECT_EQ(out.mCplxTrend.size(), 513);
    EXPECT_EQ(out.mAmp.size(), 513);
    EXPECT_EQ(out.mFreq.size(), 513);
    EXPECT_EQ(out.mAuxA.size(), 513);
    EXPECT_EQ(out.mAuxB.size(), 513);
    EXPECT_EQ(out.mAuxC.size(), 513);
    EXPECT_FLOAT_EQ(out.mAuxC[0], 500.0f);

    // The mask changed in the globals is applied on the next run: every output not requested is
    // emptied and mFreqValid is cleared, while the same frame object is reused.
    rig.globals.rawAnalysisMode[0] = Fft_Module::kAmp;
    raw.run(250);
    EXPECT_EQ(out.mBD.size(), 0);
    EXPECT_EQ(out.mCplxView.size(), 0);
    EXPECT_EQ(out.mCplxTrend.size(), 0);
    EXPECT_EQ(out.mAmp.size(), 513);
    EXPECT_EQ(out.mFreq.size(), 0);
    EXPECT_FALSE(out.mFreqValid);
    EXPECT_EQ(out.mAuxA.size(), 0);
    EXPECT_EQ(out.mAuxB.size(), 0);
    EXPECT_EQ(out.mAuxC.size(), 0);

    // Amplitude/phase alone: the transform went straight into that store.
    for (int k = 60; k < 68; ++k)
        EXPECT_GT(out.mAmp[k], 0.0f);
    // A mask of 0 empties even the amplitude store.
    rig.globals.rawAnalysisMode[0] = 0;
    raw.run(250);
    EXPECT_EQ(out.mAmp.size(), 0);
}

// The complex output is the trend spectrum turned to the window centre, and
// amplitude/phase from it agree with the detrended conversion.
TEST(Fft_ModuleTest, ComplexOutputIsTheTrendTurnedToTheCentre)
{
    // theta = (L−1)π/N is the per-bin phase of a shift to the window centre (L−1)/2, here
    // 899π/1024. Every 37th bin below 512 is compared, with a tolerance that grows with the bin's
    // magnitude.
    AnalysisRig rig(900);
    RawFft raw(rig, Fft_Module::kComplex | Fft_Module::kComplexTrend | Fft_Module::kAmp, 1024);
    rig.sine(0.25, 5000.0, 0.7, 0);
    raw.run(225);
    FftFrame& out = *raw.out;
    double const theta = (900 - 1) * M_PI / 1024;
    for (int k = 1; k < 512; k += 37) {
        std::complex<double> t(out.mCplxTrend[k].re, out.mCplxTrend[k].im);
        std::complex<double> c(out.mCplxView[k].re, out.mCplxView[k].im);
        EXPECT_NEAR(std::abs(t * std::polar(1.0, k * theta) - c), 0.0, 1e-4 * (1 + std::abs(c))) << k;
    }
}

// A silent frame keeps the requested sizes (512 samples, 257 = 512/2+1 bins) and holds exact zeros
// for amplitude and frequency, while mAuxA is left empty.
TEST(Fft_ModuleTest, SilentInputGivesZerosAndForgetsPhases)
{
    AnalysisRig rig(512);
    RawFft raw(rig, Fft_Module::kAmp | Fft_Module::kFreq | Fft_Module::kTimeReass | Fft_Module::kSignal);
    rig.sine(0.5, 2000.0, 0.0, 0);
    raw.run(128);
    rig.source.mSilent = true;
    raw.run(128);
    FftFrame& out = *raw.out;
    EXPECT_TRUE(out.mSilent);
    EXPECT_EQ(out.mBD.size(), 512);
    EXPECT_EQ(out.mFreq.size(), 257);
    EXPECT_EQ(out.mAuxB.size(), 257);
    for (int k = 0; k < 257; ++k) {
        EXPECT_EQ(out.mAmp[k], 0.0f);
        EXPECT_EQ(out.mFreq[k], 0.0f);
    }
    EXPECT_EQ(out.mAuxA.size(), 0);

    // Phases start from zero again: the next frame reads as a first frame.
    rig.source.mSilent = false;
    rig.sine(0.5, 2000.0, 0.0, 0);
    raw.run(128);
    // A fresh module's first frame of the same sine is the reference: bit-for-bit equal
    // frequencies show that silence cleared the stored phases.
    AnalysisRig fresh(512);
    RawFft first(fresh, Fft_Module::kAmp | Fft_Module::kFreq | Fft_Module::kTimeReass | Fft_Module::kSignal);
    fresh.sine(0.5, 2000.0, 0.0, 0);
    first.run(128);
    for (int k = 0; k < 257; ++k)
        EXPECT_EQ(out.mFreq[k], first.out->mFreq[k]) << k;
}

// End of data at the source makes run return −1 and sets the flag on the output frame.
TEST(Fft_ModuleTest, EndOfDataPassesOn)
{
    AnalysisRig rig(256);
    RawFft raw(rig, Fft_Module::kAmp);
    rig.source.mEndOfData = true;
    EXPECT_EQ(raw.run(64), -1);
    EXPECT_TRUE(raw.out->mEndOfData);
}

// Three warm-up frames let every buffer reach its size. The measured frames then alternate hop 256
// with hop 1000. With N = 1024 the reassignment cases put 1000 past the 512 limit, so both the
// phase-advance and reassignment paths must run without allocating.
TEST(Fft_ModuleTest, SteadyFramesAllocateNothing)
{
    AnalysisRig rig(1024);
    RawFft raw(rig, kAll);
    rig.sine(0.5, 700.0, 0.0, 0);
    for (int i = 0; i < 3; ++i)
        raw.run(256);
    testing_support::AllocationCounter counter;
    for (int i = 0; i < 20; ++i)
        raw.run(i % 2 ? 256 : 1000);
    EXPECT_EQ(counter.count(), 0);
}

// With the final creation argument true, the error comes from connect, and its text names the
// pass-through setting as on.
TEST(Fft_ModuleTest, MismatchedPassThroughIsFatal)
{
    qvx_test::loadBuiltCatalogue();
    AnalysisRig rig(256);
    rig.globals.analyseur[0].fftSize = 256;
    std::unique_ptr<Module> m(new_raw_fft(&rig.globals, 0, 0, rig.globals.analyseur[0], true));
    std::string const text = qvx_test::thrownText<qvx_2_99_94::QVXError>([&] { m->connect(&rig.source); });
    EXPECT_NE(text.find("pass-through setting (on)"), std::string::npos) << text;
}

} // namespace
