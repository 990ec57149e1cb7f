/*
 * Checks ModulationState, which turns pitch and envelope modulation parameters into multiplying
 * factors over time segments. Each side keeps an omega, an amp, a phase, a current factor and a
 * redraw countdown. drawDue draws a new frequency and depth for any side whose countdown has run
 * out, and adjustTransp advances the phases over a segment and writes the factors at its ends or
 * at a list of points. fixed() gives equal bounds, so no draw is needed.
 */
#include "framework/ModulationState.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "framework/Parametres.h"

namespace {

constexpr double kPi = std::numbers::pi;

// Equal minimum and maximum make a fixed modulation, whose countdown stays at 1.
ModulationParams fixed(double freq, double depth)
{
    ModulationParams p;
    p.minFreq = p.maxFreq = freq;
    p.minDepth = p.maxDepth = depth;
    return p;
}

TEST(ModulationStateTest, DrawsFollowDrand48AfterSeedOne)
{
    // glibc: srand48(1); lrand48() * 2^-31 for the first two draws.
    ModulationState m(ModulationParams{}, ModulationParams{});
    EXPECT_EQ(m.engine.state, 0x1330Eu);
    EXPECT_EQ(m.uniform(), 0.041630344465374947);
    EXPECT_EQ(m.uniform(), 0.45449244463816285);
}

TEST(ModulationStateTest, RandomModulationDrawsAtFirstUseAndEachPeriod)
{
    ModulationParams pitch;
    pitch.minFreq = 4;
    pitch.maxFreq = 6;
    pitch.minDepth = pitch.maxDepth = 50;
    pitch.redrawPeriod = 0.5;
    ModulationState m(pitch, ModulationParams{});
    // A random pitch starts due (countdown 0), while the default envelope starts at 1 and does not
    // draw.
    EXPECT_EQ(m.pitch.countdown, 0);
    EXPECT_EQ(m.envelope.countdown, 1);
    m.drawDue();
    // omega = (minFreq + (maxFreq - minFreq) * u) * 2π, with u the first draw; the countdown is
    // then reset to redrawPeriod, 0.5.
    EXPECT_DOUBLE_EQ(m.pitch.omega, (4 + 2 * 0.041630344465374947) * 2 * kPi);
    EXPECT_EQ(m.pitch.amp, 50);
    EXPECT_EQ(m.pitch.countdown, 0.5);
    double p0 = 1, p1 = 1, e0 = 1, e1 = 1;
    m.adjustTransp(0, 0.3, 1, p0, p1, e0, e1);
    // A 0.3 s segment takes the countdown from 0.5 to 0.2.
    EXPECT_NEAR(m.pitch.countdown, 0.2, 1e-12);
    m.drawDue();
    EXPECT_NEAR(m.pitch.countdown, 0.2, 1e-12) << "not due yet";
    m.adjustTransp(0.3, 0.6, 1, p0, p1, e0, e1);
    m.drawDue();
    EXPECT_DOUBLE_EQ(m.pitch.omega, (4 + 2 * 0.45449244463816285) * 2 * kPi);
    // The next 0.3 s takes it to -0.1; the redraw uses the second number and adds the period: -0.1
    // + 0.5 = 0.4.
    EXPECT_NEAR(m.pitch.countdown, 0.4, 1e-12);
}

TEST(ModulationStateTest, FixedVibratoFollowsTheSine)
{
    ModulationState m(fixed(5, 50), ModulationParams{});
    double elapsed = 0;
    for (int step = 0; step < 50; ++step) {
        // Steps of 0.013, 0.026 and 0.039 s take turns, and each segment covers half a step.
        double const dt = 0.013 * (1 + step % 3);
        double p0 = 1, p1 = 1, e0 = 1, e1 = 1;
        double const before = m.pitch.factor;
        m.drawDue();
        m.adjustTransp(elapsed, elapsed + dt / 2, 2.0, p0, p1, e0, e1);
        elapsed += dt / 2;
        // The third argument, 2.0, scales time, so the sine is taken at twice the elapsed time;
        // the depth is in cents, hence the division by 1200.
        double const expected = std::exp2(50 * std::sin(2 * kPi * 5 * (elapsed * 2)) / 1200);
        // A segment's start factor is the factor left by the previous segment.
        EXPECT_EQ(p0, before);
        EXPECT_NEAR(p1, expected, 1e-12);
        EXPECT_EQ(e1, p1) << "the envelope follows the pitch";
        EXPECT_LE(std::fabs(m.pitch.phase), kPi);
        EXPECT_EQ(m.pitch.countdown, 1) << "a fixed modulation never draws";
    }
}

TEST(ModulationStateTest, EnvelopeModulationAlone)
{
    ModulationState m(ModulationParams{}, fixed(2, 30));
    double p0 = 1.5, p1 = 1.5, e0 = 1, e1 = 1;
    m.adjustTransp(0, 0.1, 1, p0, p1, e0, e1);
    EXPECT_EQ(p0, 1.5);
    EXPECT_EQ(p1, 1.5);
    // The envelope sine enters with a negative sign, and the pitch factors pass through unchanged.
    EXPECT_NEAR(e1, std::exp2(-30 * std::sin(2 * kPi * 2 * 0.1) / 1200), 1e-12);
}

TEST(ModulationStateTest, ZeroLengthSegmentKeepsTheFactors)
{
    ModulationState m(fixed(5, 50), fixed(3, 20));
    double p0 = 1, p1 = 1, e0 = 1, e1 = 1;
    m.adjustTransp(0, 0.05, 1, p0, p1, e0, e1);
    double const pf = m.pitch.factor;
    double const ef = m.envelope.factor;
    double q0 = 1, q1 = 1, f0 = 1, f1 = 1;
    // Start equals end: both ends receive the current factors and nothing advances.
    m.adjustTransp(0.05, 0.05, 1, q0, q1, f0, f1);
    EXPECT_EQ(q0, pf);
    EXPECT_EQ(q1, pf);
    EXPECT_EQ(f0, ef);
    EXPECT_EQ(f1, ef);
}

TEST(ModulationStateTest, MultiPointSegment)
{
    ModulationState m(fixed(5, 50), ModulationParams{});
    ModulationState::Vector times(4), p(4, 1.0), e(4, 1.0);
    double const sr = 1000;
    times[0] = 0;
    times[1] = 20;
    times[2] = 50;
    times[3] = 90;
    // Point times are in samples: at rate 1000 with time factor 1.5, point 3 at 90 samples sits at
    // 90 * 1.5 / 1000 = 0.135 s.
    m.adjustTransp(times, sr, 1.5, p, e);
    for (int i = 1; i < 4; ++i) {
        double const dt = times[i] * 1.5 / sr;
        EXPECT_NEAR(p[i], std::exp2(50 * std::sin(2 * kPi * 5 * dt) / 1200), 1e-12) << i;
        EXPECT_EQ(e[i], p[i]);
    }
    EXPECT_NEAR(m.pitch.phase, std::remainder(2 * kPi * 5 * 0.135, 2 * kPi), 1e-12);
}

TEST(ModulationStateTest, ZeroLengthFirstPairKeepsTheFirstPoint)
{
    ModulationState m(fixed(5, 50), fixed(3, 20));
    ModulationState::Vector times(3), p(3), e(3);
    times[0] = times[1] = 100;
    times[2] = 160;
    p[0] = 2;
    p[1] = 3;
    p[2] = 1;
    e[0] = 5;
    e[1] = 6;
    e[2] = 1;
    // The first pair has zero length, so point 1 takes point 0's values, 2 and 5, instead of a
    // modulated value.
    m.adjustTransp(times, 1000, 1, p, e);
    EXPECT_EQ(p[0], 2);
    EXPECT_EQ(p[1], 2);
    EXPECT_EQ(e[0], 5);
    EXPECT_EQ(e[1], 5);
}

TEST(ModulationStateTest, RestartKeepsFrequencyAndSequence)
{
    ModulationParams pitch = fixed(4, 10);
    pitch.maxFreq = 8;
    ModulationState m(pitch, ModulationParams{});
    m.drawDue();
    double p0 = 1, p1 = 1, e0 = 1, e1 = 1;
    m.adjustTransp(0, 0.1, 1, p0, p1, e0, e1);
    double const omega = m.pitch.omega;
    // restart resets phase, factor and countdown, but keeps omega and the engine's position in its
    // sequence.
    m.restart();
    EXPECT_EQ(m.pitch.phase, 0);
    EXPECT_EQ(m.pitch.factor, 1);
    EXPECT_EQ(m.pitch.countdown, 0);
    EXPECT_EQ(m.pitch.omega, omega);
    m.drawDue();
    // The first draw was used before restart, so this draw takes the second number: (4 + 4 *
    // 0.454…) * 2π over the 4 to 8 range.
    EXPECT_DOUBLE_EQ(m.pitch.omega, (4 + 4 * 0.45449244463816285) * 2 * kPi);
}

TEST(ModulationStateTest, BuiltFromTheRunParameters)
{
    Parametres params;
    params.pitchModulation = fixed(5, 50);
    params.envelopeModulation = fixed(2, 30);
    ModulationState m(params);
    // omega is 2π times the frequency: 5 gives 10π and 2 gives 4π.
    EXPECT_DOUBLE_EQ(m.pitch.omega, 10 * kPi);
    EXPECT_DOUBLE_EQ(m.envelope.omega, 4 * kPi);
    EXPECT_EQ(m.pitch.period, 0);
    EXPECT_EQ(m.envelope.amp, 30);
}

} // namespace
