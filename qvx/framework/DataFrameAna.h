#pragma once

// A spectral frame with what the analysis finds in it: envelopes, peaks and
// their regions, transient flags and per-peak values. The analysis frame
// derives from it.

#include "framework/DataFrame.h"
#include "framework/EnvComponent.h"
#include "grelm/GrelmVector.h"

class DataFrameAna : public DataFrame {
public:
    using AmpEnv = qvx_2_99_94::EnvComponent<float, false>;
    using PhaseEnv = qvx_2_99_94::EnvComponent<float, true>;
    template <class T>
    using Vec = grelm::Container::GrelmVectorDC<T>;

    explicit DataFrameAna(Allocator const& alloc);
    DataFrameAna(int size, int code, Allocator const& alloc);
    explicit DataFrameAna(DataFrame const& src);
    DataFrameAna(DataFrameAna const& src);

    DataFrameAna* clone() const override;
    DataFrame& assignTo(DataFrame const& src) override;

    // Room for the analysis vectors of a frame of n values; sizes unchanged.
    void resizeAna(int n);
    void clearDataAna();
    // Makes the frequencies inside each peak region continuous with the peak's.
    void unwrapFreqs(int N);

    float mWinEnergyNorm = -1.0f;
    Vec<Cplx> mCplx;
    int mOriCplxRefPos = 0;
    Vec<Cplx> mCplxAux1;
    Vec<Cplx> mCplxAux2;
    Vec<double> mPeakVal1;
    Vec<double> mPeakVal2;
    Vec<double> mPeakVal3;
    Vec<double> mPeakVal4;
    AmpEnv mEnv;
    PhaseEnv mEnvPha;
    AmpEnv mExSourceAmp;
    PhaseEnv mExSourcePha;
    float mEnvValue = -1.0f;
    Vec<int> mPeakPos;
    Vec<int> mPeakBounds;
    Vec<int> mPeakBoundsAlt;
    grelm::Container::GrelmVector<grelm::grelm_indices::BoolEl> mTransBins;
    float mEnvWeights[7] = {-1, -1, 0, -1, -1, -1, -1};
    // The envelope application may take the frequencies of the frame before
    // this one (when it has the same time) instead of correcting its own.
    bool mEnvUsePrevFrame = false;

protected:
    // What assignTo takes of another analysis frame, all but its complex
    // spectrum, which a derived frame may take over instead of copying.
    void assignAnalysis(DataFrameAna const& a);
};
