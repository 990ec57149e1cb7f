#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "PartialSpectrum.h"
#include "QvxRunDriver.h"

// Whole transposing runs of a harmonic tone through the plain entries: in
// the frequency mode the peaks are shifted in the spectrum, in the time mode
// the resampler reads the output faster or slower, and the automatic mode
// picks one of the two for every frame.

namespace {

constexpr double kRate = 44100.0;
constexpr double kPi = 3.141592653589793;
constexpr int kWindow = 2048;

// A tone of partials with amplitudes a/k.
std::vector<float> harmonicTone(double f0, int partials, double a, double seconds)
{
    std::vector<float> x(static_cast<std::size_t>(seconds * kRate));
    for (int k = 1; k <= partials; ++k)
        for (std::size_t i = 0; i < x.size(); ++i)
            x[i] += static_cast<float>(a / k * std::cos(2 * kPi * f0 * k * static_cast<double>(i) / kRate + k));
    return x;
}

std::vector<float> transposed(std::vector<float> const& in, int mode, int fftOver, double cents)
{
    qvx_test::TransformHandle run(0x2, mode, kWindow, fftOver, 4);
    EXPECT_NE(run.h, nullptr) << qvx_test::storedErrorText();
    if (!run.h)
        return {};
    qvx_set_transpose(run.h, cents);
    return qvx_test::runThrough(run.h, in);
}

double db(double ratio) { return 20 * std::log10(ratio); }

// 220 Hz with 20 partials a/k, 3 s. Over 0.74 s of the steady part every
// partial lies at the input's frequency times the factor, keeps its level
// relative to the first, and nothing more than 3 bins away from every partial
// comes within 40 dB of the strongest. The duration is kept within a window.
TEST(TransposedToneTest, PartialsMoveByTheFactorAndKeepTheirLevels)
{
    struct Case {
        int mode, fftOver;
        double cents, toleranceCents;
    } const cases[] = {
        {2, 0, 1200, 3}, {2, 0, -700, 3}, {2, 1, 1200, 3}, {2, 1, -700, 3},
        {1, 0, 1200, 3}, {1, 0, -700, 3}, {1, 1, 1200, 3}, {1, 1, -700, 3},
        {0, 0, 1200, 2}, {0, 0, -700, 2},
    };
    double const a = 0.1;
    std::vector<float> const in = harmonicTone(220, 20, a, 3);
    for (Case const& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << ", FFT " << (kWindow << c.fftOver) << ", " << c.cents
                                        << " cents");
        std::vector<float> const out = transposed(in, c.mode, c.fftOver, c.cents);
        EXPECT_NEAR(static_cast<double>(out.size()), static_cast<double>(in.size()), kWindow);
        ASSERT_GT(out.size(), 22050u + 32768u);
        qvx_test::PartialSpectrum const spectrum(out, 22050, 32768, kRate);
        double const factor = std::exp2(c.cents / 1200);
        std::vector<double> expected;
        double first = 0;
        for (int k = 1; k <= 20 && 220 * k * factor < 20000; ++k) {
            double const f = 220 * k * factor;
            expected.push_back(f);
            qvx_test::Partial const p = spectrum.peakNear(f, 10);
            if (k == 1)
                first = p.amplitude;
            EXPECT_NEAR(1200 * std::log2(p.frequency / f), 0.0, c.toleranceCents) << "partial " << k;
            EXPECT_NEAR(db(p.amplitude * k / first), 0.0, 1.0) << "partial " << k;
        }
        EXPECT_NEAR(db(first / a), 0.0, 1.0);
        double const bin = kRate / (kWindow << c.fftOver);
        qvx_test::PartialSpectrum const shortSpectrum(out, 22050, 8192, kRate);
        EXPECT_LE(db(shortSpectrum.strongestAwayFrom(expected, 3 * bin, 20, 20000) / first), -40.0);
    }
}

// The automatic mode shifts the spectrum for every frame that raises the
// pitch and reads through the resampler for every frame that lowers it: the
// output is that of the frequency mode, or of the time mode. A frame taken
// through the other branch at either end of the chain would shift the pitch
// twice or not at all.
TEST(TransposedToneTest, TheAutomaticModeTakesOneBranchForEveryFrame)
{
    struct Case {
        double cents;
        int sameAs;
        double snrDb;
    } const cases[] = {{1200, 2, 60}, {-700, 0, 100}};
    std::vector<float> const in = harmonicTone(220, 20, 0.1, 3);
    for (Case const& c : cases) {
        SCOPED_TRACE(testing::Message() << c.cents << " cents");
        std::vector<float> const automatic = transposed(in, 1, 0, c.cents);
        std::vector<float> const reference = transposed(in, c.sameAs, 0, c.cents);
        ASSERT_EQ(automatic.size(), reference.size());
        double s = 0, e = 0;
        for (std::size_t i = kWindow; i + kWindow < reference.size(); ++i) {
            s += static_cast<double>(reference[i]) * reference[i];
            e += (static_cast<double>(automatic[i]) - reference[i]) * (static_cast<double>(automatic[i]) - reference[i]);
        }
        EXPECT_GT(10 * std::log10(s / e), c.snrDb);
    }
}

// In the time mode +12 semitones push the upper partials of a 1 kHz tone
// past the output's Nyquist frequency; the resampler's filter (50 dB) keeps
// their mirror images below -50 dB of the partial each comes from.
TEST(TransposedToneTest, TheTimeModeLeavesNoMirrorImages)
{
    double const a = 0.1;
    std::vector<float> const in = harmonicTone(1000, 20, a, 2);
    std::vector<float> const out = transposed(in, 0, 0, 1200);
    ASSERT_GT(out.size(), 22050u + 32768u);
    qvx_test::PartialSpectrum const spectrum(out, 22050, 32768, kRate);
    EXPECT_NEAR(db(spectrum.peakNear(2000, 2).amplitude / a), 0.0, 0.5);
    for (int k = 12; k <= 20; ++k) {
        double const mirror = kRate - 2000.0 * k;
        EXPECT_LE(db(spectrum.amplitude(mirror) * k / a), -50.0) << "partial " << k << ", mirror at " << mirror << " Hz";
    }
}

} // namespace
