/*
 * Checks PeakProcessor::getPulsRefTime, which searches offsets in [-span, span] for the one at
 * which the given harmonic phases line up across frequency, weighted per partial. Pulse sets up a
 * processor of size 2048 at 44.1 kHz and builds ten harmonics whose phases fall linearly with
 * frequency, which is a delay of tau0 samples. The search keeps one misfit per candidate in
 * mPulseWorkC, and a starting index that leaves too few partials raises an InternalError.
 */
#include "analysis/PeakProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "QvxTestSupport.h"
#include "framework/Globals.h"
#include "framework/ParametresAnalyseur.h"
#include "grelm/QVXError.h"

namespace {

constexpr double kSr = 44100.0;

struct Pulse {
    Pulse() : globals(0, nullptr), processor(&globals, params, 0, 0) { processor.setSize(2048, kSr); }

    // Ten harmonics of 200 Hz whose phases line up at offset tau0: phi_k = c - tau0 (2 pi / sr) f_k.
    double offsetOf(double tau0, double span, int first = 0)
    {
        PeakProcessor::Vector<float> phases(10), freqs(10), weights(10);
        for (int k = 0; k < 10; ++k) {
            freqs[k] = 200.0f * (k + 1);
            // The slope -tau0 * 2 pi / sr per Hz is the phase of a delay of tau0 samples, and the
            // constant 0.3 does not affect the offset.
            phases[k] = static_cast<float>(0.3 - tau0 * (2 * M_PI / kSr) * freqs[k]);
            weights[k] = 1.0f;
        }
        return processor.getPulsRefTime(phases, freqs, weights, span, first);
    }

    Globals globals;
    ParametresAnalyseur params;
    PeakProcessor processor;
};

TEST(PeakProcessorPulse, FindsTheOffsetOfAlignedHarmonics)
{
    Pulse p;
    double const span = 2.0;
    // Offsets inside the span must be found to within one percent of the span.
    for (double tau0 : {0.537, -0.81, 1.234, 0.0, -1.9})
        EXPECT_NEAR(p.offsetOf(tau0, span), tau0, 0.01 * span) << tau0;
    // Beyond the span the search stops at its ends, unrefined.
    EXPECT_EQ(p.offsetOf(3.0, span), span);
    EXPECT_EQ(p.offsetOf(-3.0, span), -span);
    // A span of 2 leaves 41 candidate misfits.
    EXPECT_EQ(p.processor.mPulseWorkC.size(), 41);
}

TEST(PeakProcessorPulse, EqualFrequenciesAndTooFewPairs)
{
    Pulse p;
    PeakProcessor::Vector<float> phases(3), freqs(3), weights(3);
    for (int k = 0; k < 3; ++k) {
        // With one frequency for all partials, phase differences carry no delay, so every
        // candidate fits equally and the first one, -span, wins.
        freqs[k] = 400.0f;
        phases[k] = 0.1f * k;
        weights[k] = 1.0f;
    }
    double const t = p.processor.getPulsRefTime(phases, freqs, weights, 2.0, 0);
    EXPECT_TRUE(std::isfinite(t));
    EXPECT_EQ(t, -2.0);  // no misfit anywhere: the first candidate
    // Starting at partial 2 of 3 leaves too few partials to compare.
    EXPECT_NE(qvx_test::thrownText<qvx_2_99_94::InternalError>(
                  [&] { p.processor.getPulsRefTime(phases, freqs, weights, 2.0, 2); })
                  .find("called with empty partial vector"),
              std::string::npos);
}

} // namespace
