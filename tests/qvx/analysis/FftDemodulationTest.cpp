#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "FftChain.h"
#include "MessageCapture.h"
#include "QvxTestSupport.h"
#include "analysis/Module_Resampler.h"

namespace {

using qvx_test::AnalysisRig;
using qvx_test::FftChain;

constexpr int kL = 1024;
constexpr double kSr = 48000.0;

// A harmonic tone (10 partials, 1/k) whose fundamental glides linearly from
// f0 to f1 across the window: the upper partials smear over several bins.
void glidingTone(AnalysisRig& rig, double f0, double f1)
{
    double const T = kL / kSr;
    for (int i = 0; i < kL; ++i) {
        double const t = i / kSr;
        double const cycles = f0 * t + (f1 - f0) * t * t / (2 * T);
        double x = 0.0;
        for (int k = 1; k <= 10; ++k)
            x += std::sin(2 * M_PI * k * cycles) / k;
        rig.source.mBD[i] = static_cast<float>(0.2 * x);
    }
}

// An analysis that estimates the cut-off of every frame ("-output_vuf"),
// demodulating with mode, on a gliding tone that carries its F0 track.
struct DemodRig {
    DemodRig(int mode, std::vector<double> const& track)
        : rig(kL, kSr), chain(rig, [mode](ParametresAnalyseur& p, Globals&) {
              p.outputVuf = true;
              p.vuDemod = mode;
          })
    {
        // Every band's ratio is then its sinusoid share.
        rig.globals.sinThresholds[1] = 0.0f;
        glidingTone(rig, track.front(), track.back());
        rig.source.mF0 = track[track.size() / 2];
        rig.source.mExtVec.resize(static_cast<int>(track.size()));
        for (std::size_t i = 0; i < track.size(); ++i)
            rig.source.mExtVec[static_cast<int>(i)] = track[i];
    }
    // The cut-off that classification gives the frame.
    float cutOff()
    {
        chain.step(256);
        return chain.fft->frames().back()->mVufValue;
    }
    qvx_test::MessageCapture quiet;
    AnalysisRig rig;
    FftChain chain;
};

TEST(FftDemodulationTest, FrequencyDemodulationKeepsGlidingPartialsSinusoidal)
{
    qvx_test::loadBuiltCatalogue();
    std::vector<double> const glide{200.0, 220.0, 240.0};
    DemodRig plain(0, glide), demod(1, glide);
    float const plainCutOff = plain.cutOff();
    float const flatCutOff = demod.cutOff();
    AnaFrame const& frame = *plain.chain.fft->frames().back();
    // The re-analysed copy holds the tone at the track's mean, 220 Hz.
    AnaFrame const& copy = demod.chain.fft->demodulation().reanalysed();
    double const bw = kSr / kL;
    int smeared = 0;
    for (int k = 1; k <= 10; ++k) {
        int const bin = static_cast<int>(std::lround(k * 220.0 / bw));
        EXPECT_EQ(copy.mBinClass[bin], 63) << "partial " << k;
        smeared += frame.mBinClass[bin] == 63 ? 0 : 1;
    }
    // Without demodulation partials 4 to 9 glide over too many bins.
    EXPECT_GE(smeared, 5);
    EXPECT_GT(flatCutOff, plainCutOff + 500.0f);
}

// An F0 track holding a value not above 0 (an unknown F0) is never divided
// by: the frame is estimated as it is, as without demodulation.
TEST(FftDemodulationTest, TrackWithoutPositiveValuesIsEstimatedFromTheFrame)
{
    qvx_test::loadBuiltCatalogue();
    std::vector<double> const glide{200.0, 220.0, 240.0};
    float const plain = DemodRig(0, glide).cutOff();
    for (std::vector<double> const& track :
         {std::vector<double>{200.0, 0.0, 240.0}, std::vector<double>{0.0, 220.0, 240.0},
          std::vector<double>{200.0, 220.0, -1.0}}) {
        DemodRig r(1, track);
        // The source tone glides as before: only the track differs.
        glidingTone(r.rig, 200.0, 240.0);
        float const v = r.cutOff();
        EXPECT_TRUE(std::isfinite(v));
        EXPECT_EQ(v, plain) << track[0] << " " << track[1] << " " << track[2];
    }
}

TEST(FftDemodulationTest, FrequencyDemodulationAppliesOnlyToModerateTracks)
{
    qvx_test::loadBuiltCatalogue();
    DemodRig r(3, {200.0, 240.0});
    Fft& fft = *r.chain.fft;
    // The limit is four main lobes of the frame's window.
    double const limit = 4.0 * fft.mainLobeWidth() * kSr / kL;
    struct Case {
        std::vector<double> track;
        bool applies;
    } const cases[] = {
        {{}, false},
        {{220.0}, false},
        {{220.0, 220.0, 220.0}, false},
        {{200.0, 240.0}, true},
        {{240.0, 200.0, 230.0}, true},
        {{200.0, 200.0 + 0.9 * limit}, true},
        {{200.0, 200.0 + 1.1 * limit}, false},
        {{0.0, 240.0}, false},
        {{200.0, -240.0}, false},
    };
    AnaFrame frame(kL + 2, 0x800, false, DataFrame::Allocator());
    frame.mWindowLen = kL;
    for (Case const& c : cases) {
        frame.mExtVec.resize(static_cast<int>(c.track.size()));
        for (std::size_t i = 0; i < c.track.size(); ++i)
            frame.mExtVec[static_cast<int>(i)] = c.track[i];
        EXPECT_EQ(fft.demodulation().frequencyApplies(&frame, fft.demodulationLimit(&frame)), c.applies) << c.track.size();
    }
    DemodRig amplitudeOnly(2, {200.0, 240.0});
    Fft const& other = *amplitudeOnly.chain.fft;
    frame.mExtVec.resize(2);
    frame.mExtVec[0] = 200.0;
    frame.mExtVec[1] = 240.0;
    EXPECT_FALSE(other.demodulation().frequencyApplies(&frame, other.demodulationLimit(&frame)))
        << "amplitude demodulation only";
}

// Amplitude demodulation divides by the buffer's linear level trend; where
// that divisor is not above 0 the samples stay and the frame is estimated
// as it is.
TEST(FftDemodulationTest, AmplitudeDemodulationNeedsAPositiveDivisor)
{
    qvx_test::loadBuiltCatalogue();
    DemodRig r(2, {220.0, 220.0});
    Fft& fft = *r.chain.fft;
    DataFrame buffer(16, 0x1000, true, DataFrame::Allocator());
    struct Case {
        char const* name;
        float (*sample)(int);
        bool divides;
    } const cases[] = {
        {"flat", [](int) { return 1.0f; }, true},
        {"alternating", [](int i) { return i % 2 ? -0.5f : 0.5f; }, true},
        {"silent", [](int) { return 0.0f; }, false},
        {"ramp from zero", [](int i) { return static_cast<float>(i); }, false},
    };
    for (Case const& c : cases) {
        buffer.resize(16, false);
        for (int i = 0; i < 16; ++i)
            buffer.mBD[i] = c.sample(i);
        EXPECT_EQ(fft.demodulation().amplitudeDemodulate(buffer), c.divides) << c.name;
        for (int i = 0; i < 16; ++i) {
            EXPECT_TRUE(std::isfinite(buffer.mBD[i])) << c.name;
            if (!c.divides) {
                EXPECT_EQ(buffer.mBD[i], c.sample(i)) << c.name;
            }
        }
    }
    // Flat: mean 1, slope 0.9 / h, so the first sample is divided by 0.1 and the last by 1.9.
    for (int i = 0; i < 16; ++i)
        buffer.mBD[i] = 1.0f;
    ASSERT_TRUE(fft.demodulation().amplitudeDemodulate(buffer));
    EXPECT_NEAR(buffer.mBD[0], 10.0f, 1e-4f);
    EXPECT_NEAR(buffer.mBD[15], 1.0f / 1.9f, 1e-6f);
}

// A buffer shorter than its window is continued with the window's shape,
// scaled by its last sample; a window value of 0 there gives no scale.
TEST(FftDemodulationTest, ShortBufferIsContinuedWithTheWindowsShape)
{
    qvx_test::loadBuiltCatalogue();
    DemodRig r(2, {220.0, 220.0});
    Fft& fft = *r.chain.fft;
    auto const& w = r.rig.globals.getWindow(0, kL)->window();
    DataFrame buffer(kL, 0x1000, true, DataFrame::Allocator());
    buffer.mWindowLen = kL;
    int const n = kL / 2;
    buffer.resize(n, false);
    for (int i = 0; i < n; ++i)
        buffer.mBD[i] = 0.5f * w[i];
    ASSERT_TRUE(fft.demodulation().extendWithWindow(buffer));
    ASSERT_EQ(buffer.mBD.size(), kL);
    for (int i = n; i < kL - 1; ++i)
        EXPECT_NEAR(buffer.mBD[i], 0.5f * w[i], 1e-6f) << i;
    EXPECT_EQ(buffer.mBD[kL - 1], 0.0f);

    ASSERT_EQ(w[0], 0.0f) << "the window starts at 0";
    buffer.resize(1, false);
    buffer.mBD[0] = 0.25f;
    EXPECT_FALSE(fft.demodulation().extendWithWindow(buffer));
    EXPECT_EQ(buffer.mBD.size(), 1);
}

// Demodulation resamples every frame's windowed samples: the raw module is
// asked for them, and the method's own resampler never publishes kernels.
TEST(FftDemodulationTest, SetUpWiresTheMethodsOwnResampler)
{
    qvx_test::loadBuiltCatalogue();
    for (int mode : {1, 2, 3, 8}) {
        DemodRig r(mode, {220.0, 220.0});
        Fft& fft = *r.chain.fft;
        Demodulation const& stage = fft.demodulation();
        ASSERT_NE(stage.resampler(), nullptr);
        EXPECT_FALSE(stage.resampler()->mPublishKernels);
        EXPECT_EQ(stage.resampler()->mInput, stage.samples());
        EXPECT_EQ(r.rig.globals.rawAnalysisMode[0] & 0x201, 0x1);
        r.chain.step(256);
        EXPECT_EQ(stage.samples()->mBD.size(), kL) << "the newest frame's windowed samples";
    }
    DemodRig off(0, {220.0, 220.0});
    EXPECT_EQ(off.chain.fft->demodulation().resampler(), nullptr);
    EXPECT_EQ(off.chain.fft->demodulation().samples(), nullptr);
}

} // namespace
