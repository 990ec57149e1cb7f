#pragma once

// The true-envelope estimator: iterated cepstral smoothing of the part of a
// log-amplitude spectrum that still lies above the envelope found so far, so
// that the envelope rests on the spectral peaks. It works at reduced FFT
// sizes (the envelope at l, the iteration at f2 <= l), optionally on a
// log-mel warped axis, and keeps every working vector between frames so that
// a run of frames of one size allocates nothing after the first.

#include "fft/PlanCaches.h"
#include "fft/libfft.h"
#include "grelm/GrelmVector.h"
#include "grelm/GrelmVectorDC.h"
#include "grelm/VectorSlice.h"
#include "grelm/cplx.h"

namespace grelm::sig_proc {

template <class T>
class TrueEnvData {
public:
    using Vec = Container::GrelmVectorDC<T>;
    using CVec = Container::GrelmVectorDC<grelm_cplx_class::cplx<T>>;

    // Option bits of mFlags.
    static constexpr int kHammingLifter = 0x1;
    static constexpr int kWarp = 0x2;
    static constexpr int kNuttallLifter = 0x4;
    static constexpr int kNoAcceleration = 0x8;
    static constexpr int kFullResolution = 0x10;
    static constexpr int kIterateAtEnvelopeSize = 0x20;
    static constexpr int kSqrtAcceleration = 0x40;
    static constexpr int kParabolicPeaks = 0x80;
    static constexpr int kMeanAboveVoiced = 0x100;
    static constexpr int kPresmooth = 0x200;
    static constexpr int kKeepPhase = 0x400;
    static constexpr int kLogInput = 0x800;
    static constexpr int kStayWarped = 0x1000;

    TrueEnvData();

    // Takes the plans of every transform size up to spectrumSize, the FFT
    // size of the spectra to come, and makes room in every working vector
    // for it, so that frames of that size allocate and lock nothing at any
    // order.
    void prepare(int spectrumSize);
    int init(int order, int size);
    void subinit(int order);
    int createFreqVectors(int a, bool half);
    template <class V>
    void lin2lmel(V& v, bool half);
    template <class V>
    void lmel2lin(V& v, bool half);
    void dct(Vec& v, int mode, fft_list_s* list);

    // The envelope of the log spectrum in (N/2+1 values) into out; returns
    // the working order m. The cepstrum c_0..c_m is left in mCepstrum and,
    // with kKeepPhase, the minimum phase in mPhase (viewed by mPhaseView).
    template <class In, class Out>
    int getTrueEnvL(In const& in, Out& out, double thresholdDb, int order, fft_list_s* list);

    CVec mTwiddle;
    CVec mZoomTwiddle;
    Vec mDecimIndex;
    Vec mFullIndex;
    Vec mWork;
    Vec mCepWork;
    Vec mZoomOut;
    Vec mEnvBuf;
    Vec mWarpGrid;
    Vec mWarpPos;
    Vec mSavedSpec;
    Vec mInterpOut;
    Vec mLifter;
    Vec mCepstrum;
    Vec mPhase;
    Container::VectorSlice<T> mPhaseView;
    int mLifterType = 0;
    int mLifterTypeBuilt = 0;
    double mLifterScale = 1.0;
    int mFlags = 0;
    int mFlagsBuilt = -1;
    int mPresmoothFactor = 2;
    T mMaxDiff = 0;
    int mOrder = 0;
    int mFftSize = 0;
    int mIterFftSize = 0;
    int mSpecSize = 0;
    int mWinLength = 0;
    int mMaxIter = 200;
    double mWarpBreak = 1000.0 / 44100.0;
    double mVoicedLimit = 1.0;
    double mWarpScale = 1.0;
    // Iterations of the last call over all passes, for the benchmark's figures.
    int mLastIterations = 0;

private:
    // The holder of a transform of size n: the plan prepared for it, else the caller's.
    fft_list_s* plansFor(int n, fft_list_s* list) const;
    template <class V>
    void resampleWarp(V& v, bool half, bool toWarped);
    double warpRatio(int n) const;
    void decimate(T const* src, int n, int f2);
    void runPasses(Vec& r, fft_list_s* list, bool fullResolution);
    void rebuildEdges(Vec& r, int ke, T thr, bool quadratic);
    void synthesize(fft_list_s* list);
    void synthesizeFull(fft_list_s* list);
    template <class Out>
    void publish(Out& out, int n);
    void automaticOrder(Vec const& spectrum, int order, fft_list_s* list);

    libfft::PlanCaches mPlans;
};

extern template class TrueEnvData<float>;

} // namespace grelm::sig_proc
