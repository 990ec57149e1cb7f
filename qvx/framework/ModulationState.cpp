/*
 * Drives the pitch and envelope sway of an input channel. Each State keeps a sinusoid's angular
 * frequency, its depth in cents, its phase and a countdown to the next random draw. drawDue
 * redraws whichever countdown has run out, and adjustTransp then advances the phases over a
 * segment and multiplies the caller's transposition values by the resulting factors. The envelope
 * factor comes from the pitch value less the envelope value, so both sways reach the envelope
 * transposition.
 */
#include "framework/ModulationState.h"

#include <cmath>
#include <numbers>

#include "grelm/LangMessages.h"
#include "framework/Parametres.h"

namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;

double wrapPhase(double phase)
{
    // Brings the phase back to within half a turn of zero, so it does not grow without bound over
    // a long run.
    return phase - kTwoPi * std::nearbyint(phase / kTwoPi);
}

double centsToFactor(double cents)
{
    // Cents to a ratio: 1200 cents give 2, and 100 cents give about 1.0595.
    return std::exp2(cents / 1200.0);
}

void printState(ModulationState::State const& s, char const* const keys[4])
{
    // A sinusoid that is off prints nothing.
    if (s.omega == 0)
        return;
    if (s.freqRange <= 0)
        ComplexParamMess(LookupMessage(keys[0]), s.freqMin);
    else
        ComplexParamMess(LookupMessage(keys[1]), s.freqMin, s.freqMin + s.freqRange, s.period);
    if (s.ampRange <= 0)
        ComplexParamMess(LookupMessage(keys[2]), s.ampMin);
    else
        ComplexParamMess(LookupMessage(keys[3]), s.ampMin, s.ampMin + s.ampRange, s.period);
}

} // namespace

ModulationState::State::State(ModulationParams const& p)
    : freqMin(p.minFreq), freqRange(p.maxFreq - p.minFreq), ampMin(p.minDepth), ampRange(p.maxDepth - p.minDepth)
{
    // Only a random frequency or depth needs redrawing; a fixed state keeps period 0 and never
    // counts down.
    period = (freqRange > 0 || ampRange > 0) ? p.redrawPeriod : 0;
    // A minimum frequency of 0 or less leaves omega at 0, which advance and adjustTransp treat as
    // off.
    omega = freqMin > 0 ? kTwoPi * freqMin : 0;
    amp = ampMin;
    restart();
}

void ModulationState::State::generate(Uniform& u)
{
    if (freqRange > 0)
        omega = (freqMin + u() * freqRange) * kTwoPi;
    if (ampRange > 0)
        amp = ampMin + u() * ampRange;
    // Adds whole periods until the next draw lies ahead: with a period of 0.2 and a countdown of
    // -0.05, the next draw is due in 0.15.
    if (period > 0)
        while (countdown <= 0)
            countdown += period;
}

void ModulationState::State::restart()
{
    phase = 0;
    factor = 1;
    // A random state's countdown of 0 makes the first drawDue draw at once. A fixed state's 1 is
    // never counted down, so it never reaches 0.
    countdown = period > 0 ? 0 : 1;
}

double ModulationState::State::advance(double dt)
{
    if (omega == 0)
        return 0;
    phase = wrapPhase(phase + omega * dt);
    if (period > 0)
        countdown -= dt;
    return amp * std::sin(phase);
}

ModulationState::ModulationState(Parametres const& params)
    : ModulationState(params.pitchModulation, params.envelopeModulation)
{
}

ModulationState::ModulationState(ModulationParams const& pitchParams, ModulationParams const& envelopeParams)
    : pitch(pitchParams), envelope(envelopeParams)
{
}

void ModulationState::drawDue()
{
    if (pitch.countdown <= 0)
        pitch.generate(uniform);
    if (envelope.countdown <= 0)
        envelope.generate(uniform);
}

void ModulationState::restart()
{
    pitch.restart();
    envelope.restart();
}

void ModulationState::adjustTransp(double t0, double t1, double scale, double& p0, double& p1, double& e0,
                                   double& e1)
{
    // The start value takes the factor the previous segment reached, so consecutive segments join
    // without a jump.
    p0 *= pitch.factor;
    e0 *= envelope.factor;
    // Input duration times stretch gives output seconds, the time the sinusoids run in.
    double const dt = std::fabs(t1 - t0) * scale;
    if (dt > 0) {
        double const v = pitch.advance(dt);
        pitch.factor = centsToFactor(v);
        double const w = envelope.advance(dt);
        // v - w: the envelope follows the pitch sway less its own sway.
        envelope.factor = centsToFactor(v - w);
    }
    p1 *= pitch.factor;
    e1 *= envelope.factor;
}

void ModulationState::adjustTransp(Vector const& times, double a, double b, Vector& p, Vector& e)
{
    int const n = times.size();
    p[0] *= pitch.factor;
    e[0] *= envelope.factor;
    double const p0 = pitch.phase;
    double const e0 = envelope.phase;
    double phaseP = p0;
    double phaseE = e0;
    // v stays 0 while the pitch sway is off, so the envelope factor then rests on w alone.
    double v = 0;
    double dt = 0;
    for (int i = 0; i + 1 < n; ++i) {
        if (times[i + 1] == times[i]) {
            // A point of zero length repeats its neighbour; the first has none before it.
            p[i + 1] = p[i];
            e[i + 1] = e[i];
            if (i > 0) {
                p[i] = p[i - 1];
                e[i] = e[i - 1];
            }
            continue;
        }
        // Each point's phase is the segment's start phase plus the output time since times[0], not
        // a sum of step by step increments.
        dt = std::fabs(times[i + 1] - times[0]) * b / a;
        if (pitch.omega != 0) {
            phaseP = pitch.omega * dt + p0;
            v = pitch.amp * std::sin(phaseP);
            pitch.factor = centsToFactor(v);
            p[i + 1] *= pitch.factor;
        }
        if (envelope.omega != 0)
            phaseE = envelope.omega * dt + e0;
        double const w = envelope.amp * std::sin(phaseE);
        envelope.factor = centsToFactor(v - w);
        e[i + 1] *= envelope.factor;
    }
    // Phases and countdowns are stored once, from the last dt. A segment whose last step has zero
    // length keeps the dt of the step before it.
    if (pitch.omega != 0) {
        pitch.phase = wrapPhase(phaseP);
        if (pitch.period > 0)
            pitch.countdown -= dt;
    }
    if (envelope.omega != 0) {
        envelope.phase = wrapPhase(phaseE);
        if (envelope.period > 0)
            envelope.countdown -= dt;
    }
}

void ModulationState::print()
{
    // For each state: fixed and random frequency, then fixed and random depth, the order in which
    // printState indexes them.
    static char const* const pitchKeys[4] = {"ica-modulate:fixed-pitch-freq", "ica-modulate:random-pitch-freq",
                                             "ica-modulate:fixed-pitch-amp", "ica-modulate:random-pitch-amp"};
    static char const* const envelopeKeys[4] = {"ica-modulate:fixed-env-freq", "ica-modulate:random-env-freq",
                                                "ica-modulate:fixed-env-amp", "ica-modulate:random-env-amp"};
    printState(pitch, pitchKeys);
    printState(envelope, envelopeKeys);
}
