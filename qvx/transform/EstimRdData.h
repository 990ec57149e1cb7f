#pragma once

// Frame-by-frame estimation of the LF shape parameter Rd from the harmonics
// of a voiced frame: each candidate's model spectrum divides the harmonic
// spectrum, the minimum-phase part of the quotient is removed, and the
// candidate whose all-pass residual has the smoothest phase wins. The
// candidates are searched on a grid or with Brent's method; with Viterbi
// smoothing the grid errors of a voiced segment are kept and the Rd track
// decoded at its end.
//
// The measures read only the residual's phase. The quotient's log magnitude
// and phase are differences of the harmonics' and the model's (the table's
// are computed once), and the minimum phase is a linear map of the log
// magnitude, built once per harmonic count; so a candidate costs a few
// subtractions and one small matrix product instead of two transforms and
// a logarithm, an exponential and an arctangent per bin.

#include <cmath>
#include <string>
#include <utility>

#include "grelm/GrelmMatrix.h"
#include "grelm/GrelmVector.h"
#include "grelm/GrelmVectorDC.h"
#include "grelm/QVXQueue.h"
#include "grelm/VectorSlice.h"
#include "grelm/cplx.h"
#include "transform/EstimHarmonicsData.h"
#include "transform/LFGlottModel.h"

namespace qvx_internal {

class EstimRdData {
public:
    using Cplx = grelm::grelm_cplx_class::cplx<float>;
    using CplxVector = grelm::Container::GrelmVector<Cplx>;
    using FloatVector = grelm::Container::GrelmVector<float>;
    using Slice = grelm::Container::VectorSlice<float>;
    using Classes = grelm::Container::GrelmVectorDC<signed char>;
    using Observation = std::pair<float, FloatVector>;
    using RdSequence = grelm::Container::GrelmVectorDC<std::pair<float, float>>;

    enum OptimMethodE { OptimGrid = 1, OptimBrent = 2 };
    enum ResidualMethodE { ResidualPhaseDifference = 2, ResidualRegression = 4 };

    // The candidate Rd values and the Viterbi jump costs.
    struct RDGrid {
        RDGrid(double rdMin, double rdStep, double rdMax, double transStd);
        // Candidates mRdMin + i mRdStep and the cost -(mRdStep d)^2 of a move
        // of d candidates at entry mNumRd - 1 + d.
        void finalizeInit();

        double mRdMin;
        double mRdMax;
        double mRdStep;
        int mNumRd = 0;
        double mRdTransStd;
        grelm::Container::GrelmVectorDC<float> mTransCost;
        grelm::Container::GrelmVectorDC<float> mRdValues;
    };

    template <class T>
    struct brent_state_t {
        T d, e, v, w, fv, fw;
    };

    explicit EstimRdData(int tableHarmonics);

    // Options: "rmin", "rmax", "rstep", "resmet", "optmet", "mhfreq",
    // "mhpart", "ohmin", "ohmax", "wd2i0..2", "vit", "ldt", "v_estd",
    // "v_rstd", separated by "," ";" or "/"; builds the grid and the table.
    void initParams(std::string const& options);
    // The measure of the residual's phase; a count above 0 becomes the
    // number of harmonics the model table holds (rebuilt when already made).
    void setResidualMethod(ResidualMethodE method, int count);
    void setOptimizationMethod(OptimMethodE method);
    // Room for frames of FFT size N, so that they allocate nothing.
    void setSize(int N);
    float getRdFromSpectrum(Slice const& amp, Slice const& phase, Classes const& classes, double time, double hop,
                            float sr, float f0);
    // The search on the harmonic spectrum already held; k reliable harmonics.
    float getRdFromHarmonics(double time, double hop, float f0, int k);
    // The error of a candidate, also left in mLastErr (on the harmonics that
    // getRdFromHarmonics prepared).
    float operator()(float rd);
    // The Rd track and confidences of the queued segment; empties the queues.
    RdSequence& decodeRdSequence();
    int print();
    void createTable();

    // One step of Brent's minimisation inside [a, b] from the best point x.
    template <class F, class T>
    static void brent_iterate(brent_state_t<T>& s, F& f, T* x, T* fx, T& a, T& b);

    LFGlottModel mGlottModel;
    RDGrid mGrid;
    double mReplaceTimeDiff = 0.01;
    float mModelMaxFreq = 8000.0f;
    int mModelMaxPart = -1;
    float mWD2I0 = 1.0f;
    float mWD2I1 = 1.0f;
    float mWD2I2 = 1.0f;
    int mBrentMaxIter = 32;
    int mOptimMinPart = 3;
    int mOptimMaxPart = 7;
    int mOptimMethod = OptimGrid;
    bool mPreRemLips = false;
    int mTableHarmonics;
    int mResidualMethod = ResidualRegression;
    bool mViterbi = false;
    float mRdErrStd = 0.3f;

    double mLastRd = -1.0;
    double mLastTime = 0.0;
    float mLastErr = 0.0f;
    float mMeanD2I0 = 0.0f;
    float mMeanD2I1 = 0.0f;
    float mMeanD2I2 = 0.0f;
    int mPartsUsed = 0;
    grelm::Container::GrelmMatrix<Cplx> mTable;
    // The table's log magnitudes and phases, one column per candidate.
    grelm::Container::GrelmMatrix<float> mTableLogMag;
    grelm::Container::GrelmMatrix<float> mTableArg;
    bool mInitialised = false;

    qvx_2_99_94::QVXQueue<Observation> mObservations;
    qvx_2_99_94::QVXQueue<double> mSteps;
    qvx_2_99_94::QVXQueue<grelm::Container::GrelmVector<int>> mBackPointers;
    grelm::Container::GrelmVectorDC<float> mPrevScore;
    grelm::Container::GrelmVectorDC<float> mScore;
    RdSequence mRdSequence;

    EstimHarmonicsData mHarmonics;
    CplxVector mModelSpec;
    CplxVector mHarmSpec;
    FloatVector mHarmLogMag;
    FloatVector mHarmArg;
    FloatVector mModelLogMag;
    FloatVector mModelArg;
    // The quotient's floored log magnitudes, harmonics 0 .. c plus the repeated last one.
    FloatVector mLogMag;
    // The minimum-phase map for mPhaseOpBins bins (see minimumPhaseOperator) and its product.
    FloatVector mPhaseOp;
    int mPhaseOpBins = 0;
    int mPhaseOpRows = 0;
    int mPhaseOpStride = 0;
    FloatVector mMinPhase;
    // What building the map goes through for each bin j: the log spectrum
    // that is 1 at bin j and 0 elsewhere, its folded (minimum-phase)
    // cepstrum, and that cepstrum's spectrum, whose phases are column j.
    CplxVector mUnitLogSpectrum;
    FloatVector mFoldedCepstrum;
    CplxVector mMinPhaseLogSpectrum;
    FloatVector mResidualPhase;
    FloatVector mUnwrapWork;

private:
    // The steps of initParams: one option token of the string options
    // (residualMethod takes "resmet"), and the refusal of settings that
    // cannot make an estimator; returns the sum of the error weights.
    void applyOption(std::string const& token, std::string const& options, int& residualMethod);
    float checkSettings() const;
    // A new observation of K values and the frame's hop at the back of the queues.
    FloatVector& queueObservation(double hopSeconds);
    void modelSpectrum(float rd, int c);
    // Log magnitudes and phases of the harmonics held, and the minimum-phase map for their count.
    void prepareHarmonics();
    // The error of grid candidate i.
    float gridError(int i);
    // The error of the model whose log magnitudes (harmonics 0 .. c - 1) and phases are given.
    float residualError(float const* modelLogMag, float const* modelArg);
    // The measures, on the wrapped residual phases 0 .. n in mResidualPhase.
    float phaseDifferenceError(int n);
    float regressionError(int n);
    // Frames too high for the error measure: one warning per estimator.
    bool mWarnedFewHarmonics = false;
};

template <class F, class T>
void EstimRdData::brent_iterate(brent_state_t<T>& s, F& f, T* xBest, T* fBest, T& a, T& b)
{
    constexpr T golden = 0.381966;
    T x = *xBest;
    T fx = *fBest;
    T d = s.d;
    T e = s.e;
    T const tol = 1.4901161193847656e-08 * std::fabs(x);
    T const mid = (a + b) / 2;

    bool parabolic = false;
    if (std::fabs(d) > tol) {
        T r = (x - s.w) * (fx - s.fv);
        T q = (x - s.v) * (fx - s.fw);
        T p = (x - s.v) * q - (x - s.w) * r;
        q = 2 * (q - r);
        if (q > 0)
            p = -p;
        else
            q = -q;
        T const rOld = e;
        e = d;
        if (std::fabs(p) < std::fabs(0.5 * q * rOld) && p < q * (x - a) && p < q * (b - x)) {
            d = p / q;
            T const u = x + d;
            if (u - a < 2 * tol || b - u < 2 * tol)
                d = x >= mid ? -tol : tol;
            parabolic = true;
        }
    }
    if (!parabolic) {
        e = x >= mid ? a - x : b - x;
        d = golden * e;
    }
    T u;
    if (std::fabs(d) >= tol)
        u = x + d;
    else
        u = d > 0 ? x + tol : x - tol;
    s.d = d;
    s.e = e;
    T const fu = f(u);

    if (fu <= fx) {
        if (x <= u)
            a = x;
        else
            b = x;
        s.v = s.w;
        s.fv = s.fw;
        s.w = x;
        s.fw = fx;
        *xBest = u;
        *fBest = fu;
        return;
    }
    if (x <= u)
        b = u;
    else
        a = u;
    if (fu <= s.fw || s.w == x) {
        s.v = s.w;
        s.fv = s.fw;
        s.w = u;
        s.fw = fu;
    } else if (fu <= s.fv || s.v == x || s.v == s.w) {
        s.v = u;
        s.fv = fu;
    }
}

} // namespace qvx_internal
