/*
 * Tests the LPC analysis module that new_lpc builds: its predictor coefficients, gain and
 * envelope. LpcRig sets the analysis parameters, builds the module, connects it to an already
 * windowed FftFrame, and run copies samples in and runs the module. The output interleaves
 * amplitude and phase per bin, while mInfoValues carries the gain and the coefficients when the
 * envelope table is requested. The tests cover the envelope against a scipy reference and the
 * inverse kind, orders out of range, silent frames, windowing of raw samples and accuracy across a
 * model that spans 160 dB. The scaling tests install the envelope processor in SetUp and clear its
 * factory in TearDown, and allocations are checked after the first frame.
 */
#include "envelope/Lpc.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <memory>
#include <string>
#include <vector>

#include "AllocationCounter.h"
#include "AnalysisRig.h"
#include "MessageCapture.h"
#include "PolynomialSpectrumReference.h"
#include "QvxTestSupport.h"
#include "VowelSignal.h"
#include "analysis/EnvelopeStage.h"
#include "analysis/Fft_Module.h"
#include "analysis/Module_Analyseur.h"
#include "framework/CodeE.h"
#include "framework/FftFrame.h"
#include "transform/EnvelopeProcessor.h"

namespace {

using qvx_test::AnalysisRig;

// Frame length, which is also the FFT size, so the envelope has kL / 2 + 1 = 33 bins.
constexpr int kL = 64;

// The frame of the reference: three partials under a periodic Hann window of 64 samples.
std::vector<float> windowedFrame()
{
    std::vector<float> x(kL);
    for (int i = 0; i < kL; ++i) {
        double const v = std::sin(0.3 * i) + 0.5 * std::sin(1.1 * i + 0.2) + 0.1 * std::cos(2.5 * i);
        // A periodic Hann window: the cosine has period kL, not kL - 1.
        x[static_cast<std::size_t>(i)] = static_cast<float>(v * (0.5 - 0.5 * std::cos(2 * M_PI * i / kL)));
    }
    return x;
}

// The order-8 predictor of that frame and its error power, by a Toeplitz solve of its biased autocorrelation (scipy).
double const kA[9] = {1.0,         -1.851587174, 1.261744850,  -0.116734514, 0.026060456,
                      -1.189033608, 1.780709775,  -0.960724300, 0.257305041};
// The error power; the module gives the gain as sqrt(kL * kG) in place of a0.
double const kG = 0.00403332334557;

// An LPC module of the given kind on a frame that the raw FFT module would send (already windowed).
struct LpcRig {
    LpcRig(char const* kind, std::string const& order, bool coefficients = false, bool trueLpc = false,
           std::string const& scale = "")
        : rig(kL, 44100.0), input(kL, DataFrame::Allocator())
    {
        qvx_test::loadBuiltCatalogue();
        ParametresAnalyseur& p = rig.globals.analyseur[0];
        p.fftSize = kL;
        p.kind = kind;
        p.lpcOrder = order;
        p.trueLpc = trueLpc;
        p.envScale = scale;
        rig.globals.outputEnvelopeTable = coefficients;
        input.mSampleRate = 44100.0;
        input.mWindowLen = kL;
        input.mAmpScale = 1.0f;
        // The window's energy factor; the scaling test's factor of 0.5 on amplitude is its square
        // root, sqrt(0.25).
        input.mWinEnergyNorm = 0.25f;
        // new_lpc returns a generic module pointer, cast here and owned by the unique_ptr.
        module.reset(static_cast<Module_Analyseur*>(new_lpc(&p, &rig.globals, 0, 0)));
        // When fed by a frame, as here, the module's kind is MODULE_BI; when fed by the raw source
        // it is MODULE_HETERO.
        module->connect(&input);
    }

    int run(std::vector<float> const& x)
    {
        for (int i = 0; i < kL; ++i)
            input.mBD[i] = x[static_cast<std::size_t>(i)];
        return module->run(true);
    }

    // Bin k's amplitude is at 2k and its phase at 2k + 1, for k from 0 to kL / 2.
    float amp(int k) const { return module->mOutput->mBD[2 * k]; }
    float phase(int k) const { return module->mOutput->mBD[2 * k + 1]; }

    AnalysisRig rig;
    FftFrame input;
    std::unique_ptr<Module_Analyseur> module;
};

TEST(Lpc, CoefficientsAndEnvelopeOfAWindowedFrame)
{
    LpcRig lpc("lpc", "8", true);
    EXPECT_EQ(lpc.module->mKind, MODULE_BI);  // fed by the raw FFT module: it does not window again
    ASSERT_EQ(lpc.run(windowedFrame()), 0);
    auto const& c = lpc.module->mOutput->mInfoValues;
    ASSERT_EQ(c.size(), 9);
    // The coefficient table is requested, so the output carries info kind 2 with order + 1 values.
    EXPECT_EQ(lpc.module->mOutput->mInfoKind, 2);
    EXPECT_NEAR(c[0], std::sqrt(kL * kG), 1e-5);  // the gain in place of a0 = 1
    for (int i = 1; i <= 8; ++i)
        EXPECT_NEAR(c[i], kA[i], 1e-5) << i;
    for (int k = 0; k <= kL / 2; ++k) {
        std::complex<double> A = 0;
        for (int i = 0; i <= 8; ++i)
            A += kA[i] * std::polar(1.0, -2 * M_PI * k * i / kL);
        // The envelope must be sqrt(kL G) / |A| within a relative 1e-4, and its phase -arg A,
        // compared modulo 2 pi.
        EXPECT_NEAR(lpc.amp(k), std::sqrt(kL * kG) / std::abs(A), 1e-4 * lpc.amp(k)) << k;
        EXPECT_NEAR(std::remainder(lpc.phase(k) + std::arg(A), 2 * M_PI), 0.0, 1e-4) << k;
    }
}

TEST(Lpc, EnvelopeTimesInverseIsOne)
{
    // lpc_inv must give the reciprocal amplitude and the negated phase of the same model.
    LpcRig envelope("lpc", "8"), inverse("lpc_inv", "8");
    envelope.run(windowedFrame());
    inverse.run(windowedFrame());
    for (int k = 0; k <= kL / 2; ++k) {
        EXPECT_NEAR(envelope.amp(k) * inverse.amp(k), 1.0f, 1e-5f) << k;
        EXPECT_NEAR(std::remainder(envelope.phase(k) + inverse.phase(k), 2 * M_PI), 0.0, 1e-5) << k;
        // Every phase must lie within ±pi.
        EXPECT_LE(std::fabs(envelope.phase(k)), M_PI + 1e-6);
    }
}

TEST(Lpc, OrdersOutOfRangeAndSilentFrames)
{
    {
        // An order beyond the frame is the frame length less one; a negative one is 0, a flat envelope.
        LpcRig high("lpc", "200", true), negative("lpc", "-3", true);
        high.run(windowedFrame());
        // Order 200 is limited to kL - 1 = 63, so there are 64 values.
        EXPECT_EQ(high.module->mOutput->mInfoValues.size(), kL);
        negative.run(windowedFrame());
        EXPECT_EQ(negative.module->mOutput->mInfoValues.size(), 1);
        // r0 is the biased autocorrelation at lag 0; at order 0 the flat envelope is sqrt(kL r0).
        double r0 = 0;
        for (float v : windowedFrame())
            r0 += double(v) * v / kL;
        for (int k = 0; k <= kL / 2; ++k)
            EXPECT_NEAR(negative.amp(k), std::sqrt(kL * r0), 1e-4) << k;
    }
    std::vector<float> const silence(kL, 0.0f);
    {
        LpcRig lpc("lpc", "8", true);
        lpc.run(silence);
        // A silent frame with plain lpc is marked silent, its bins are all zero and its nine
        // coefficients are all zero.
        EXPECT_TRUE(lpc.module->mOutput->mSilent);
        for (float v : lpc.module->mOutput->mBD)
            EXPECT_EQ(v, 0.0f);
        ASSERT_EQ(lpc.module->mOutput->mInfoValues.size(), 9);
        for (float v : lpc.module->mOutput->mInfoValues)
            EXPECT_EQ(v, 0.0f);
    }
    // Here silence instead gives a frame that is not marked silent, with unit amplitude and zero
    // phase at every bin.
    for (auto [kind, trueLpc] : {std::pair{"lpc_inv", false}, std::pair{"lpc", true}}) {
        LpcRig lpc(kind, "8", false, trueLpc);
        lpc.run(silence);
        EXPECT_FALSE(lpc.module->mOutput->mSilent) << kind;
        for (int k = 0; k <= kL / 2; ++k) {
            EXPECT_EQ(lpc.amp(k), 1.0f) << kind;
            EXPECT_EQ(lpc.phase(k), 0.0f) << kind;
        }
    }
}

TEST(Lpc, WindowsPlainSamplesItself)
{
    // Samples straight from the input: the method windows them with the run's window.
    AnalysisRig rig(kL, 44100.0);
    qvx_test::loadBuiltCatalogue();
    ParametresAnalyseur& p = rig.globals.analyseur[0];
    p.fftSize = kL;
    p.kind = "lpc";
    p.lpcOrder = "8";
    rig.globals.outputEnvelopeTable = true;
    std::unique_ptr<Module_Analyseur> module(static_cast<Module_Analyseur*>(new_lpc(&p, &rig.globals, 0, 0)));
    module->connect(&rig.source);
    // Connected to the raw source, the module windows the samples itself.
    EXPECT_EQ(module->mKind, MODULE_HETERO);
    for (int i = 0; i < kL; ++i)
        rig.source.mBD[i] = static_cast<float>(std::sin(0.3 * i) + 0.5 * std::sin(1.1 * i + 0.2));
    ASSERT_EQ(module->run(true), 0);
    // The reference frame is windowed with the run's own window for length kL; fed through LpcRig,
    // which does not window again, it must give the same coefficients.
    auto const& w = rig.globals.getWindow(0, kL)->window();
    std::vector<float> windowed(kL);
    for (int i = 0; i < kL; ++i)
        windowed[static_cast<std::size_t>(i)] = rig.source.mBD[i] * w[i];
    LpcRig reference("lpc", "8", true);
    reference.run(windowed);
    for (int i = 0; i <= 8; ++i)
        EXPECT_NEAR(module->mOutput->mInfoValues[i], reference.module->mOutput->mInfoValues[i], 1e-5) << i;
}

// A frame of the test vowel, which has nothing above 10 kHz, whose order-30
// model spans some 160 dB: the envelope below 5 kHz is that of the
// module's own coefficients, evaluated exactly, resonances included.
TEST(Lpc, EnvelopeOfAModelSpanningOver150Decibels)
{
    // top = 5000 * 2048 / 44100, which is 232 in integer division.
    int const L = 2048, order = 30, top = 5000 * L / 44100;
    AnalysisRig rig(L, 44100.0);
    qvx_test::loadBuiltCatalogue();
    ParametresAnalyseur& p = rig.globals.analyseur[0];
    p.fftSize = L;
    p.kind = "lpc";
    p.lpcOrder = std::to_string(order);
    rig.globals.outputEnvelopeTable = true;
    std::unique_ptr<Module_Analyseur> module(static_cast<Module_Analyseur*>(new_lpc(&p, &rig.globals, 0, 0)));
    module->connect(&rig.source);
    std::vector<float> const vowel = qvx_test::vowel(150.0, 0.1);
    for (int i = 0; i < L; ++i)
        rig.source.mBD[i] = vowel[static_cast<std::size_t>(i)];
    ASSERT_EQ(module->run(true), 0);

    // The module's method is an Lpc, whose mCoeffs hold the 31 coefficients of order 30.
    auto const& a = static_cast<Lpc*>(module->mMethod)->mCoeffs;
    ASSERT_EQ(a.size(), order + 1);
    auto const A = lpc_test::exactPolynomialSpectrum(a, L);
    // Makes sure the test really covers a model spanning more than 150 dB.
    ASSERT_GT(lpc_test::spanDecibels(A), 150.0L);

    auto const& out = module->mOutput->mBD;
    double const gain = module->mOutput->mInfoValues[0];
    auto const level =
        lpc_test::worstOver(top, [&](int k) { return std::fabs(std::log(out[2 * k] * std::abs(A[k]) / gain)); });
    auto const turn = lpc_test::worstOver(
        top, [&](int k) { return std::fabs(std::remainder(out[2 * k + 1] + std::arg(A[k]), 2 * M_PI)); });
    EXPECT_LT(level.error, 1e-4) << "nepers at bin " << level.bin;
    EXPECT_LT(turn.error, 1e-4) << "radians at bin " << turn.bin;
}

// Without the library's start-up no processor's factory is installed.
TEST(Lpc, EnvelopeScalingWithoutTheProcessorsFactoryIsAnInternalError)
{
    AnalysisRig rig(kL, 44100.0);
    ParametresAnalyseur& p = rig.globals.analyseur[0];
    p.fftSize = kL;
    p.kind = "lpc";
    p.envScale = "1";
    // With envScale set and no factory installed, building the module must throw an InternalError
    // whose text starts with "internal error: ".
    EXPECT_NE(qvx_test::thrownText<qvx_2_99_94::InternalError>([&] { delete new_lpc(&p, &rig.globals, 0, 0); })
                  .find("internal error: "),
              std::string::npos);
}

// Envelope scaling comes from the envelope processor of the library above,
// installed while these tests run.
class LpcScaling : public ::testing::Test {
protected:
    void SetUp() override { qvx_internal::EnvelopeProcessor::install(); }
    // The factory is cleared again, so later tests without the fixture still find none installed.
    void TearDown() override { qvx_internal::setEnvelopeStageFactory(nullptr); }
};

TEST_F(LpcScaling, LevelAndContrastOfTheEnvelope)
{
    // The same frame is analysed with no scaling, with a contrast of 1 and with a contrast of 0.5.
    LpcRig plain("lpc", "8"), unit("lpc", "8", false, false, "1"), half("lpc", "8", false, false, "0.5");
    for (LpcRig* r : {&plain, &unit, &half})
        ASSERT_EQ(r->run(windowedFrame()), 0);
    // A contrast of 1 only follows the window's energy factor (0.25, from the raw FFT module).
    for (int k = 0; k <= kL / 2; ++k) {
        // A contrast of 1 multiplies the amplitude by sqrt(0.25) = 0.5 and leaves the phase
        // unchanged.
        EXPECT_NEAR(unit.amp(k), 0.5f * plain.amp(k), 1e-6f * plain.amp(k)) << k;
        EXPECT_EQ(unit.phase(k), plain.phase(k)) << k;
    }
    // A contrast of 0.5 halves the log envelope's deviations and the phase.
    for (int k = 1; k <= kL / 2; ++k) {
        // Each bin is compared relative to bin 0, so any constant level factor cancels and only
        // the contrast is compared.
        double const scaled = std::log(half.amp(k) / half.amp(0));
        double const original = std::log(plain.amp(k) / plain.amp(0));
        EXPECT_NEAR(scaled, 0.5 * original, 1e-4) << k;
        EXPECT_NEAR(half.phase(k), 0.5f * plain.phase(k), 1e-6f) << k;
    }
}

TEST_F(LpcScaling, LaterFramesAllocateNothing)
{
    // Both without scaling and with a contrast of 0.5, so the processor's path is counted too.
    for (char const* scale : {"", "0.5"}) {
        LpcRig lpc("lpc", "12", true, false, scale);
        std::vector<float> frame = windowedFrame();
        // The first run sizes the buffers and is not counted.
        lpc.run(frame);
        long allocations = 0;
        for (int f = 1; f <= 20; ++f) {
            // The samples grow by 1 % each frame, so every run has new data.
            for (float& v : frame)
                v *= 1.01f;
            testing_support::AllocationCounter counter;
            lpc.run(frame);
            allocations += counter.count();
        }
        EXPECT_EQ(allocations, 0) << '"' << scale << '"';
    }
}

} // namespace
