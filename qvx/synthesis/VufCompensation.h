#pragma once

// The level compensation of randomised phases: frames whose phases agree add
// up in amplitude, independent ones only in power, so a randomised region
// needs a gain that depends on the amount of randomisation and on how many
// frames overlap. The gains are fitted polynomials over the amount, one per
// overlap factor of the hanning window, tabulated once per run into the run's
// tables (which the phase randomiser reads); the gain at full randomisation
// is also known exactly for every overlap factor.

#include "fft/SWindow.h"
#include "grelm/GrelmMatrix.h"
#include "grelm/GrelmVector.h"

struct Globals;

class VufCompensation {
public:
    using FloatVector = grelm::Container::GrelmVector<float>;
    using Fits = grelm::Container::GrelmMatrix<double>;
    using Abscissa = grelm::Container::GrelmVector<double>;

    struct Params {
        // Fit the gains numerically instead of taking the tabulated fits
        // (refused: this build has no numerical fit).
        bool numericalFits = false;
        // Rows of the tables: the amount of one row, the last row.
        float amountStep = 0.01f;
        int lastRow = 100;
    };

    explicit VufCompensation(Globals& globals) : mGlobals(globals) {}

    void setParams(Params const& params) { mParams = params; }
    // Tabulates into the run's tables, for every overlap factor up to
    // maxOverlap (the FFT size); main thread, at connect.
    void setup(int maxOverlap);
    void reset() {}
    // A frame that carries a voiced/unvoiced cut-off needs the tables: made
    // now if the connection left them out.
    void prepareFrame(double vuf, int maxOverlap);

    // The fit of one overlap factor into its column of the run's table.
    void tabulateFit(int column, Fits const& fits, Abscissa const& abscissa);

    Fits const& fits() const { return mFits; }
    // The tabulated fits as they were before a numerical fit, for comparison.
    Fits const& referenceFits() const { return mReferenceFits; }

private:
    void loadFits();

    Globals& mGlobals;
    Params mParams;
    Fits mFits;
    // The fits' abscissa: (amount - mean) / scale, as mean and scale.
    Abscissa mFitAbscissa;
    Fits mReferenceFits;
    Abscissa mReferenceAbscissa;
    // The window whose inner samples give the full-randomisation gain of an overlap factor.
    SWindow mOverlapWindow{grelm::allocator::aligned_allocator<float>()};
    // The abscissa of every row of the table.
    FloatVector mRowAbscissa;
};
