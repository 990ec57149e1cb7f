#pragma once

// Randomisation of the phases of noise-like regions before a frame becomes a
// spectrum. Stretched noise decoded with phases advanced from its
// frequencies sounds tonal ("phasy"); turning each noise region by a random
// angle, more above the voiced/unvoiced cut-off, keeps it noise, and each
// randomised region is scaled by the gain that overlap-add of decorrelated
// frames needs to keep the level (the run's compensation tables).

#include "framework/DataFrame.h"
#include "grelm/GrelmVector.h"
#include "grelm/GrelmVectorDC.h"
#include "grelm/VectorRange.h"
#include "grelm/random.h"

class Globals;

class PhaseRandomizer {
public:
    using FloatVector = grelm::Container::GrelmVector<float>;
    using Flags = grelm::Container::GrelmVector<unsigned char>;
    using Cplx = DataFrame::Cplx;
    using Random = grelm::random::uniform_01<grelm::random::rand48, float>;

    struct Params {
        // The cut-off moves with the transposition's prewarping.
        bool prewarpVuf = true;
        // Randomise whatever the stretch and transposition.
        bool force = false;
        // Shape invariance: randomise where the stretch or transposition
        // changes, and correct each region towards its predicted phases.
        bool shapeInvariant = false;
        // Keep the bins of the last peaks sinusoids (shape invariance transposing in the spectrum).
        bool widenToPeaks = false;
        // Amount at the cut-off, and the frequency from which it is 1.
        float startAmount = 0.3f;
        float endFrequency = 22000.0f;
        // Amount of sinusoid regions and of noise regions below the cut-off.
        float sinAmount = 0.0f;
        float belowAmount = 0.0f;
        // Rows of the compensation tables: the amount of one row, the last row.
        float amountStep = 0.01f;
        int lastRow = 100;
        // Half the spread of the random turn at amount 1.
        float phaseRange = 3.14159265f;
    };

    // What the channel decided for the frame being decoded.
    struct FrameFacts {
        double vuf;
        double timeRatio;
        int winSize;
        bool firstFrame;
        // Samples between this frame's centre and the last with a cut-off.
        double vufGap;
    };

    PhaseRandomizer(Globals const& globals, Random& random) : mGlobals(globals), mRandom(random) {}

    void setParams(Params const& params) { mParams = params; }
    Params const& params() const { return mParams; }
    // Room for the phases and flags of a spectrum of fftSize, its bin width.
    void setup(int fftSize, double sampleRate);
    void reset() { mGainsOverlap = -1.0f; }

    // The phases to convert: without randomisation the running phases as
    // they are; else outPhase, with the frame's amplitudes scaled. The
    // phases of this frame become the previous ones of the next.
    FloatVector const& process(DataFrame const& in, grelm::Container::VectorSlice<float>& amp, FloatVector& phase,
                               FloatVector& tmpPhase, FloatVector& outPhase, FrameFacts const& facts);
    // Whether a frame is randomised at all.
    bool needed(double timeRatio, DataFrame const& in) const;
    // The phases a frame with a cut-off is predicted from, unless it has some.
    void startFrom(FloatVector const& phase);

    // Region-wise randomisation of amplitudes and phases: regions from a rise
    // to the end of their descent, flagged (noise) when more than half their
    // amplitude lies on flagged bins; the amount ramps from cVal at bin lo
    // to 1 at bin hi.
    void randomizeRegions(FloatVector& phase, FloatVector& tmp, grelm::Container::VectorSlice<float>& amp,
                          FloatVector& out, FloatVector& pred, int lo, float cVal, float sinAlpha, float belowAlpha,
                          int hi, FloatVector const& prev, grelm::Container::GrelmVectorDC<float> const& freq,
                          FloatVector const& gains, Flags const& flags, float gap, bool withPred);
    // The same over a complex spectrum, regions by power, flagged above a
    // quarter: turns each region of X by a random angle scaled by its amount
    // and applies the compensation gain of that amount (C, rows of amountStep).
    void randomizeSpectrum(grelm::Container::VectorRange<Cplx>& X, FloatVector& P, int lowBin, float lowAmount,
                           float sinAmount, float belowAmount, int highBin, FloatVector const& Q,
                           grelm::Container::VectorRange<float>& R, grelm::Container::VectorRange<float> const& F,
                           FloatVector const& C, Flags const& B, float hop);

    // The compensation gains of the last overlap factor, one per row.
    FloatVector const& gains() const { return mGains; }
    FloatVector const& previousPhase() const { return mPreviousPhase; }

private:
    // The noise-like bins of a frame: unclassified below the sinusoids' end, all above; transient bins never.
    void flagNoiseBins(DataFrame const& in, int lo);
    // The compensation gains of an overlap factor from the run's tables.
    void selectGains(float overlap);
    // The table row of an amount, the last row past the table (warned once).
    int gainRow(float alpha) const;

    Globals const& mGlobals;
    Random& mRandom;
    Params mParams;
    double mSampleRate = 0.0;
    double mBinWidth = 0.0;
    int mFftSize = 0;
    FloatVector mPreviousPhase;
    FloatVector mPredictedPhase;
    FloatVector mGains;
    Flags mNoiseBins;
    // The overlap factor mGains were selected for (-1: none yet).
    float mGainsOverlap = -1.0f;
};
