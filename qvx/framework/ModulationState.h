#pragma once

// The periodic sway of an input channel's transposition: a sinusoidal pitch
// modulation (a vibrato, in cents) and one of the envelope transposition,
// each fixed or with frequency and depth redrawn at random every period.
// Time runs in seconds of output: callers scale input durations by the
// stretch. The random sequence is that of drand48 after srand48(1), so two
// runs with the same settings sway alike.

#include "framework/ModulationParams.h"
#include "grelm/GrelmVector.h"
#include "grelm/random.h"

struct Parametres;

class ModulationState {
public:
    using Uniform = grelm::random::uniform_01<grelm::random::rand48, double>;
    using Vector = grelm::Container::GrelmVector<double>;

    struct State {
        double freqMin = 0;
        double freqRange = 0;
        double ampMin = 0;
        double ampRange = 0;
        double period = 0;
        double omega = 0;
        double amp = 0;
        double phase = 0;
        double factor = 1;
        double countdown = 1;

        explicit State(ModulationParams const& p);
        // One random draw of frequency and depth; the next one is due a period later.
        void generate(Uniform& u);
        // Phase 0, factor 1, a draw due at the first use when random.
        void restart();
        // Moves the phase on by dt seconds; returns the value in cents.
        double advance(double dt);
    };

    explicit ModulationState(Parametres const& params);
    ModulationState(ModulationParams const& pitchParams, ModulationParams const& envelopeParams);

    // The draws a caller owes before adjusting: pitch first, then envelope.
    void drawDue();
    void restart();
    // One segment from t0 to t1 (seconds of input) of stretch scale.
    void adjustTransp(double t0, double t1, double scale, double& p0, double& p1, double& e0, double& e1);
    // A segment of several points; (times[i] - times[0]) * b / a is the output time of point i.
    void adjustTransp(Vector const& times, double a, double b, Vector& p, Vector& e);
    void print();

    grelm::random::rand48 engine{1};
    Uniform uniform{engine};
    State pitch;
    State envelope;
};
