#pragma once

// The delay search of shape invariance: which displacement of the current
// frame lines its partials up with the sinusoids already synthesised. Each
// candidate displacement (1/S sample apart around the nominal one) gets a
// score, either straight from the partials (a sum of weighted cosines) or
// from the cross-spectrum of the previous and current sinusoid spectra; a
// window-shaped weighting favours small deviations, and two nearly equal
// candidates are both kept and blended. The lag tables of every window of
// the run's set are made at connect.

#include <vector>

#include "fft/PlanCaches.h"
#include "fft/SWindow.h"
#include "framework/DataFrame.h"
#include "framework/ShapeDelayInfo.h"
#include "grelm/GrelmVector.h"
#include "grelm/GrelmVectorDC.h"
#include "grelm/ParameterHandler.h"
#include "grelm/random.h"
#include "synthesis/FreqInterpolator.h"
#include "synthesis/MappedSinSpectrum.h"

class ShapeDelaySearch {
public:
    using FloatVector = grelm::Container::GrelmVector<float>;
    using IndexVector = grelm::Container::GrelmVector<int>;
    using Cplx = DataFrame::Cplx;
    using CplxVector = grelm::Container::GrelmVector<Cplx>;
    using Amplitudes = grelm::Container::GrelmVectorDC<float>;
    using SinSpectrum = MappedSinSpectrum::Spectrum;

    struct Params {
        // The delay grid's oversampling S (a candidate every 1/S sample).
        int oversampling = 1;
        // The search scores the partials themselves (else the cross-spectrum).
        bool peakBased = false;
        // The strongest partials scored carry this share of the weight.
        float ampSumThreshold = 0.999f;
        // A second candidate scoring above this share of the best is kept.
        float interpCorrThreshold = 0.9f;
    };

    // The per-window tables of the search: the centre weight and kernel of
    // the half-bin interpolation, and the lag weighting and normaliser of
    // plain and of half-bin interpolated spectra.
    struct LagTables {
        std::vector<float> interpCentre;
        std::vector<FloatVector> interpKernel;
        std::vector<FloatVector> normaliser;
        std::vector<FloatVector> weighting;
        std::vector<FloatVector> halfBinNormaliser;
        std::vector<FloatVector> halfBinWeighting;
    };

    // The frame searched, and what it is compared with.
    struct Frame {
        DataFrame const& in;
        // Index of the frame's window in the run's set.
        int win;
        // The displacement the time map asks for, in samples.
        double nominal;
        bool transient;
        // The last bin of the frame's sinusoids.
        int lastSinBin;
        // The phases the synthesis gave the sinusoids so far.
        FloatVector const& synthesisPhase;
        // The sinusoid spectrum kept from the frames before (the
        // cross-spectrum search extends it with zeros).
        SinSpectrum& lastSinSpectrum;
        // Where the current frame's sinusoid spectrum is placed.
        MappedSinSpectrum& mapped;
    };

    // The jitter draws from the channel's random source.
    explicit ShapeDelaySearch(grelm::random::rand48& random) : mRandom(random) {}

    void setParams(Params const& params) { mParams = params; }
    Params const& params() const { return mParams; }
    // The delay jitter in ms ("-sh_rand").
    ParameterHandler<false>& jitter() { return mJitter; }
    // The lag tables of every window of the set at fftSize and the sample
    // rate, the plans and work space of the search; main thread, at connect.
    void setup(std::vector<SWindow> const& windows, int fftSize, double sampleRate);
    // The lag tables alone.
    void makeLagTables(std::vector<SWindow> const& windows, int fftSize);
    void reset();

    // Fills the record for the frame; with search false it only starts the
    // record (and takes the frame's sinusoid amplitudes). True when a delay
    // was found.
    bool search(Frame const& frame, bool search);
    // The record of the current frame: the delay found, a second candidate
    // and its weight, and the flags of the two-pass decoding.
    ShapeDelayInfo& record() { return mRecord; }
    ShapeDelayInfo const& record() const { return mRecord; }
    // The sinusoid amplitudes of the current frame and those kept from the
    // frames before, which the peak-based search weighs the partials with.
    Amplitudes const& currentSinAmp() const { return mCurrentSinAmp; }
    Amplitudes& lastSinAmp() { return mLastSinAmp; }
    Amplitudes const& lastSinAmp() const { return mLastSinAmp; }
    // The current amplitudes up to bin L become the kept ones.
    void keepCurrentAmplitudes(int L);

    LagTables const& lagTables() const { return mTables; }
    FreqInterpolator& interpolator() { return mInterpolator; }

private:
    // The circular lag array (mLagArray as floats, M values) from the
    // partials or from the cross-spectrum; both give the normaliser.
    float peakLagScores(Frame const& f, int E, int C, int M);
    // Its steps: the partials of both frames below bin E that the search
    // scores (weights, angular frequencies, phase mismatches at lag 0; the
    // index of the last peak looked at), the norm of the amplitudes up to
    // that peak, how many of the strongest carry the wanted share of the
    // weight, their scores at the 2C + 1 lags, and the lag array of M values.
    int collectPartials(Frame const& f, int E, int h);
    float partialsNorm(DataFrame const& in, int lastLooked, int E) const;
    int strongestPartials();
    void scorePartialLags(int retained, int C);
    void writeLagArray(int win, double nominal, int C, int M, int h);
    float spectrumLagScores(Frame const& f, int B, int& M);
    // Picks, refines and stores the delay from the lag array.
    bool placeDelay(DataFrame const& in, int M, FloatVector const& q, long long p, int C, int K, int W, float norm,
                    double nominal, bool transient);
    // The lag weighting and normaliser of one window from its half spectrum,
    // at s values per lag sample.
    static void lagTables(CplxVector const& spectrum, int size, int k1, int k2, FloatVector& weighting,
                          FloatVector& normaliser);

    grelm::random::rand48& mRandom;
    Params mParams;
    ParameterHandler<false> mJitter;
    int mFftSize = 0;
    double mSampleRate = 0.0;
    // The share of a window's length that the lag weighting reaches.
    double mLagReach = 0.3;
    LagTables mTables;
    FreqInterpolator mInterpolator;
    libfft::PlanCaches mPlans;
    ShapeDelayInfo mRecord;
    Amplitudes mCurrentSinAmp;
    Amplitudes mLastSinAmp;
    // The partials scored: weights, angular frequencies, phase mismatches at
    // lag 0, the weights sorted and their order.
    FloatVector mPartialWeight;
    FloatVector mPartialOmega;
    FloatVector mPartialMismatch;
    FloatVector mSortedWeight;
    IndexVector mPartialOrder;
    // The scores of the 2C + 1 lags around the nominal one.
    FloatVector mLagScores;
    // The circular lag array (as floats), or the cross-spectrum it is made from.
    CplxVector mLagArray;
    // The kept sinusoid spectrum, at half bins where the frame is not zero-padded by 2.
    CplxVector mPreviousSpectrum;
};
