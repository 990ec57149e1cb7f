#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "AllocationCounter.h"
#include "QvxTestSupport.h"
#include "VowelSignal.h"
#include "api/PlainEntries.h"

// Envelope preservation end to end: a vowel the test makes goes through a
// handle built as the player object builds it, transposed with and without
// preservation, and the output's harmonic levels are compared with the
// vowel's resonances at their new frequencies.

namespace {

using qvx_test::vowelGain;

constexpr double kRate = 44100.0;
constexpr int kBlock = 256;
constexpr int kWindow = 2048;

std::string storedText()
{
    char text[4096] = {};
    qvx_getErrorMessage(text, sizeof text);
    return text;
}

// What the player's attributes ask of a run: "transpose", "envpres",
// "enable-envtrans" with "envtrans", "enable-envscale" with "envscale" and
// "envwarp", and the envelope model ("maxfreq" of the true envelope, or
// "lpcorder").
struct Setting {
    int mode;
    double cents;
    bool envpres;
    double envtrans = 0.0;
    bool envtransOn = false;
    int lpcOrder = 0;
    bool envscaleOn = false;
    double envscale = 1.0;
    std::vector<double> warpFrom = {};
    std::vector<double> warpTo = {};
};

// A run set up as the player sets its own up; null when refused.
QVX_handleS* open(Setting const& s)
{
    static bool const once = (qvx_test::loadBuiltCatalogue(), qvx_setquiet(1), true);
    (void)once;
    bool const envelope = s.envpres || s.envtransOn || s.envscaleOn;
    int const flags = 0x2 | (s.envpres || s.envtransOn ? 0x80 : 0) | (s.envscaleOn ? 0x600 : 0) |
                      (s.lpcOrder > 0 ? 0x800 : 0);
    QVX_handleS* h = qvx_init_cf_transform(1, kWindow, 0, 44100, 44100, kBlock, 1200, 4, flags, s.mode);
    EXPECT_NE(h, nullptr) << storedText();
    if (h == nullptr)
        return nullptr;
    if (s.envtransOn) {
        qvx_set_transpose(h, s.envtrans);
        qvx_set_transpose_keepenv(h, s.cents - s.envtrans);
    } else if (s.envpres) {
        qvx_set_transpose(h, 0);
        qvx_set_transpose_keepenv(h, s.cents);
    } else {
        qvx_set_transpose(h, s.cents);
    }
    if (envelope) {
        if (s.lpcOrder > 0)
            qvx_set_lpcorder(h, s.lpcOrder);
        else
            qvx_set_f0max(h, 500.0);
    }
    if (s.envscaleOn) {
        qvx_set_env_rescale(h, s.envscale, s.envscale);
        if (!s.warpFrom.empty())
            qvx_set_env_warp_array(h, static_cast<int>(s.warpFrom.size()), s.warpFrom.data(), s.warpTo.data());
    }
    return h;
}

// The whole vowel through such a run.
std::vector<float> transform(std::vector<float> const& in, Setting const& s)
{
    QVX_handleS* h = open(s);
    if (h == nullptr)
        return {};
    std::vector<float> out;
    std::vector<float> block(4096);
    auto take = [&](int level) {
        while (level > 0) {
            int const got = qvx_getOutput_f(h, block.data(), std::min<int>(level, static_cast<int>(block.size())));
            if (got <= 0)
                break;
            out.insert(out.end(), block.begin(), block.begin() + got);
            level -= got;
        }
    };
    for (std::size_t i = 0; i + kBlock <= in.size(); i += kBlock) {
        int const level = qvx_process_f(h, in.data() + i, kBlock);
        EXPECT_GE(level, 0) << storedText();
        if (level < 0)
            break;
        take(level);
    }
    for (int level = qvx_finish(h, 4096); level > 0; level = qvx_finish(h, 4096))
        take(level);
    qvx_deinit(h);
    return out;
}

// The deviation of the harmonics over the output's middle second.
template <class Target>
double deviation(std::vector<float> const& y, double f0, double factor, Target const& target)
{
    return qvx_test::harmonicDeviation(y, y.size() / 2 - static_cast<std::size_t>(kRate / 2), f0, factor, target);
}

// Each transposition with the true envelope and with linear prediction
// (order 30), against the same run without preservation. An order-30
// all-pole fit of this vowel's frame, evaluated exactly, leaves 0.7 to
// 1.7 dB at the new frequencies: linear prediction is held to 2.5 dB, the
// true envelope to 3.5 dB.
TEST(EnvelopePreservationTest, TransposedVowelsKeepTheirResonances)
{
    for (double f0 : {150.0, 220.0}) {
        std::vector<float> const x = qvx_test::vowel(f0, 3.0);
        for (int mode : {0, 2}) {
            for (double cents : {400.0, -500.0, 700.0, -1200.0}) {
                SCOPED_TRACE(testing::Message() << "f0 " << f0 << ", mode " << mode << ", " << cents << " cents");
                double const factor = std::exp2(cents / 1200.0);
                auto measured = [&](Setting const& s) {
                    std::vector<float> const y = transform(x, s);
                    EXPECT_GE(y.size(), 2 * static_cast<std::size_t>(kRate));
                    return y.size() < 2 * static_cast<std::size_t>(kRate) ? 1e9
                                                                           : deviation(y, f0, factor, vowelGain);
                };
                double const without = measured({mode, cents, false});
                double const trueEnvelope = measured({mode, cents, true});
                double const lpc = measured({mode, cents, true, 0.0, false, 30});
                EXPECT_GE(without, 6.0);
                EXPECT_LE(trueEnvelope, 3.5);
                EXPECT_LE(lpc, 2.5);
            }
        }
    }
}

// "enable-envtrans" moves the envelope up by 300 cents and leaves the pitch.
TEST(EnvelopePreservationTest, EnvelopeTransposedWithoutThePitch)
{
    double const shift = std::exp2(-3.0 / 12.0);
    for (double f0 : {150.0, 220.0}) {
        std::vector<float> const x = qvx_test::vowel(f0, 3.0);
        SCOPED_TRACE(testing::Message() << "f0 " << f0);
        std::vector<float> const y = transform(qvx_test::vowel(f0, 3.0), {0, 0.0, false, 300.0, true});
        ASSERT_GE(y.size(), 2 * static_cast<std::size_t>(kRate));
        double const moved = deviation(y, f0, 1.0, [&](double f) { return vowelGain(f * shift); });
        double const unmoved = deviation(y, f0, 1.0, vowelGain);
        EXPECT_LE(moved, 3.5);
        EXPECT_GE(unmoved, moved + 3.0);
    }
}

// "envscale" s raises the envelope's contrast to the power s; "envwarp"
// moves the envelope's 1 kHz to 1.5 kHz and squeezes the band above.
TEST(EnvelopePreservationTest, EnvelopeScaledAndWarped)
{
    auto warped = [](double f) { return f <= 1500.0 ? f / 1.5 : 1000.0 + (f - 1500.0) * 21050.0 / 20550.0; };
    for (double f0 : {150.0, 220.0}) {
        std::vector<float> const x = qvx_test::vowel(f0, 3.0);
        for (double s : {0.5, 1.5}) {
            SCOPED_TRACE(testing::Message() << "f0 " << f0 << ", envscale " << s);
            Setting scaled{0, 0.0, false};
            scaled.envscaleOn = true;
            scaled.envscale = s;
            std::vector<float> const y = transform(x, scaled);
            ASSERT_GE(y.size(), 2 * static_cast<std::size_t>(kRate));
            double const kept = deviation(y, f0, 1.0, [&](double f) { return std::pow(vowelGain(f), s); });
            double const unscaled = deviation(y, f0, 1.0, vowelGain);
            EXPECT_LE(kept, 3.5);
            EXPECT_GE(unscaled, kept + 3.0);
        }
        SCOPED_TRACE(testing::Message() << "f0 " << f0 << ", warped");
        Setting warp{0, 0.0, false};
        warp.envscaleOn = true;
        warp.warpFrom = {0.0, 1000.0, 22050.0};
        warp.warpTo = {0.0, 1500.0, 22050.0};
        std::vector<float> const y = transform(x, warp);
        ASSERT_GE(y.size(), 2 * static_cast<std::size_t>(kRate));
        double const moved = deviation(y, f0, 1.0, [&](double f) { return vowelGain(warped(f)); });
        double const unmoved = deviation(y, f0, 1.0, vowelGain);
        EXPECT_LE(moved, 3.5);
        EXPECT_GE(unmoved, moved + 3.0);
    }
}

// Once the first second has sized everything, a run that estimates,
// transforms and applies an envelope in every frame allocates nothing.
TEST(EnvelopePreservationTest, SteadyRunsAllocateNothing)
{
    Setting lpc{0, 700.0, true};
    lpc.lpcOrder = 30;
    Setting warp{0, 0.0, false};
    warp.envscaleOn = true;
    warp.envscale = 1.5;
    warp.warpFrom = {0.0, 1000.0, 22050.0};
    warp.warpTo = {0.0, 1500.0, 22050.0};
    std::vector<float> const x = qvx_test::vowel(150.0, 2.0);
    std::vector<float> out(8192);
    for (Setting const& s : {Setting{0, 400.0, true}, Setting{2, -500.0, true}, lpc, warp}) {
        SCOPED_TRACE(testing::Message() << "mode " << s.mode << ", " << s.cents << " cents, lpc " << s.lpcOrder
                                        << ", scaled " << s.envscaleOn);
        QVX_handleS* h = open(s);
        ASSERT_NE(h, nullptr);
        std::size_t const second = x.size() / 2;
        for (std::size_t i = 0; i + kBlock <= second; i += kBlock) {
            qvx_process_f(h, x.data() + i, kBlock);
            qvx_getOutput_f(h, out.data(), static_cast<int>(out.size()));
        }
        testing_support::AllocationCounter counter;
        for (std::size_t i = second; i + kBlock <= x.size(); i += kBlock) {
            EXPECT_GE(qvx_process_f(h, x.data() + i, kBlock), 0) << storedText();
            qvx_getOutput_f(h, out.data(), static_cast<int>(out.size()));
        }
        EXPECT_EQ(counter.count(), 0);
        qvx_deinit(h);
    }
}

} // namespace
