#pragma once

// The sinusoidal-peak processor of one channel: its settings (transient
// remix handlers, peak replacement) and the per-bin state and work vectors
// of the peak stages, sized once per connection so that frames allocate
// nothing. Owned by the analysis method and by the synthesis module; the
// frame operations come with the peak stage.

#include "grelm/GrelmVector.h"
#include "grelm/Indices.h"
#include "grelm/ParameterHandler.h"
#include "grelm/cplx.h"

struct Globals;
struct ParametresAnalyseur;

// Peak class codes of a bin, in one byte.
struct SNPeakClasses {
    static constexpr int cNoise = 0;
    static constexpr int cSinusoid = 63;
    static constexpr int cSinusoidBeforeTransient = 128;
    static constexpr int cSyntheticSinusoid = 192;
    static constexpr int cSinusoidKindMask = 192;
};

class PeakProcessor {
public:
    template <class T>
    using Vector = grelm::Container::GrelmVector<T>;
    using Cplx = grelm::grelm_cplx_class::cplx<float>;

    PeakProcessor(Globals* globals, ParametresAnalyseur const& params, int channel, int analysisIndex);
    PeakProcessor(PeakProcessor const&) = delete;
    PeakProcessor& operator=(PeakProcessor const&) = delete;

    void setSize(int fftSize, double sampleRate);
    void reset();

    Globals* mGlobals;
    int mAnalysisIndex;
    int mFftSize = 0;
    double mSampleRate = 0.0;
    double mSamplePeriod = 0.0;
    float mBinWidthHz = 0.0f;
    bool mForceRelax = false;
    bool mTransientProcessing = false;
    ParameterHandler<false> mAmpFactorParam;
    float mTransientGain = 1.0f;
    ParameterHandler<false> mRelaxParam;
    float mRelaxTime = -1.0f;
    ParameterHandler<false> mRelaxToParam;
    float mRelaxTarget = 1.0f;
    Vector<float> mRemixReference;
    Vector<float> mRemixGain;
    Vector<float> mRelaxWeight;
    double mPrevTransFactor = 1.0;
    Vector<Cplx> mShiftSpecA;
    Vector<Cplx> mShiftSpecB;
    Vector<Cplx> mShiftSpecC;
    Vector<float> mReplaceWorkA;
    Vector<float> mReplaceWorkB;
    Vector<float> mReplaceWorkC;
    Vector<int> mReplaceIndexA;
    Vector<Cplx> mShiftedSpectrum;
    Vector<Cplx> mApfSpectrum;
    Vector<signed char> mBinFlags;
    bool mFirstFrame = true;
    Vector<grelm::grelm_indices::Range<int>> mReplaceRangesA;
    Vector<grelm::grelm_indices::Range<int>> mReplaceRangesB;
    Vector<float> mReplaceWorkD;
    Vector<int> mReplaceIndexB;
    Vector<int> mReplaceIndexC;
    Vector<int> mReplaceIndexD;
    Vector<float> mReplaceWorkE;
    Vector<float> mReplaceWorkF;
    Vector<char> mBinClasses;
    Vector<float> mReplacePartials;
    float mReplaceLevel = 10.0f;
    Vector<float> mPulseWorkA;
    Vector<float> mPulseWorkB;
    Vector<float> mPulseWorkC;
};
