#pragma once

// The frame that the phase-vocoder analysis keeps in its look-ahead queue: an
// analysis frame with the per-frame state of its stages (transient state and
// saved regions, reassignment terms, the voiced/unvoiced value).

#include "framework/DataFrameAna.h"
#include "grelm/GrelmVector.h"
#include "grelm/Indices.h"

class AnaFrame : public DataFrameAna {
public:
    template <class T>
    using Vector = grelm::Container::GrelmVector<T>;
    using BoolEl = grelm::grelm_indices::BoolEl;

    explicit AnaFrame(Allocator const& alloc);
    // A frame of size values; with transients its transient state and
    // reassignment terms have room for every bin from the start, so that the
    // detection stages never grow them.
    AnaFrame(int size, int code, bool transients, Allocator const& alloc);
    explicit AnaFrame(DataFrame const& src);
    AnaFrame(AnaFrame const& src);

    AnaFrame* clone() const override;
    DataFrame& assignTo(DataFrame const& src) override;
    // What the analysis gives its readers of a frame that no stage reads the
    // spectrum of any more: the frame as DataFrameAna holds it, its complex
    // spectrum changing places with this frame's where this one has the room
    // (a recycled frame rewrites or clears it before any read), and the
    // transient decision, without the stages' own per-frame vectors (the
    // saved spectra, the candidate and active bins, the reassignment terms),
    // which the frame queue alone reads; here they are left empty, so that
    // nothing of an earlier frame remains.
    void assignGiven(AnaFrame& src);

    void clearAnaFrame();
    void clearData();
    // Sizes the time-reassignment terms to half the frame's data once; the
    // second set too when asked.
    void initReassT(bool second);
    // The share of set transient flags over [first, last]; a range that is
    // neither wholly set nor wholly clear is an InternalError.
    float checkTransEncoding(char const* name, grelm::grelm_indices::Range<int> const& range) const;
    // The same check over every peak region.
    void checkTransEncoding(char const* name) const;

    // The transient state: mTransState[kAttack..kAfterSilence]; start, end
    // and onset times mTransTime, mTransMin, mTransMax; strength mTransLevelA
    // and peak level mTransLevelB; candidate bins mTransBinsC, active bins
    // mTransBinsB, transient bins mTransBins.
    enum TransFlag : int { kAttack = 1, kComplete, kRelease, kSynchronised, kAfterSilence };
    bool trans(TransFlag f) const { return mTransState[f]; }
    void setTrans(TransFlag f, bool on) { mTransState[f] = on; }
    void resetState();
    // Hands from's transient state on to this frame and widens the
    // transient bins to whole peak regions; returns the new peak level,
    // measured over band.
    float extendState(AnaFrame* from, grelm::grelm_indices::Range<int> const& band, bool join, bool flag);
    void extendTransient(Vector<BoolEl> const& from, bool join, bool flag);
    // Whether the flagged bins hold more than share of the frame's energy.
    bool isStrongAttack(Vector<BoolEl> const& bins, float share) const;
    // The region bounds the stages use: the adjusted minima when there are any.
    grelm::Container::GrelmVectorDC<int> const& regionBounds() const
    {
        return mPeakBoundsAlt.empty() ? mPeakBounds : mPeakBoundsAlt;
    }

    double mTransTime = 0.0;
    double mTransMin = 4611686018427387904.0;
    double mTransMax = -4611686018427387904.0;
    Vector<float> mSavedAmp;
    Vector<Cplx> mSavedCplx;
    Vector<float> mSavedFreq;
    Vector<float> mSavedPhase;
    Vector<signed char> mSavedClass;
    float mVufValue = 0.0f;
    Vector<float> mReassTime;
    Vector<float> mReassTimeD;
    Vector<float> mEnvAux;
    Vector<float> mReassFreq;
    Vector<BoolEl> mTransBinsA;
    Vector<BoolEl> mTransBinsB;
    Vector<BoolEl> mTransBinsC;
    float mTransLevelA = 0.0f;
    float mTransLevelB = 0.0f;
    bool mReassTimeReady = false;
    bool mReassFreqReady = false;
    bool mTransState[6] = {};

private:
    void assignReassignment(AnaFrame const& a);
    void assignTransientScalars(AnaFrame const& a);
    void emptyStageVectors();
};
