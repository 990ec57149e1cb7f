#pragma once

// The spectral envelope of an analysis method's frames: the true-envelope or
// LPC estimator that the method's settings (EnvelopeEstimation) choose, with
// its plans and its buffers. The analysis's envelope stage owns one and
// answers the method's calcEnvelope and printTEnvInfo with it; it lives here
// rather than with the method because the estimators sit above the analysis.

#include <memory>

#include "grelm/GrelmVector.h"
#include "grelm/GrelmVectorDC.h"

class AnaFrame;
struct EnvelopeEstimation;
struct fft_list_s;
namespace grelm::sig_proc {
template <class T>
class TrueEnvData;
struct LpcEnvelopeScratch;
}

class FftEnvelope {
public:
    // trueEnvelopeMode: the analysis's true-envelope mode word ("-envmode").
    explicit FftEnvelope(int trueEnvelopeMode);
    // The mode, before the estimator is first made.
    void setMode(int trueEnvelopeMode) { mTrueEnvelopeMode = trueEnvelopeMode; }
    FftEnvelope(FftEnvelope const&) = delete;
    FftEnvelope& operator=(FftEnvelope const&) = delete;
    ~FftEnvelope();

    // Makes the estimator, its plans and its buffers for the method's FFT
    // size, so that no frame allocates or locks for them.
    void prepare(EnvelopeEstimation const& settings);
    // The frame's log envelope (and, with the method's envelope phase, its
    // phase) from the windowed signal (LPC) or the amplitudes (true
    // envelope) held in env.
    void calc(EnvelopeEstimation const& settings, AnaFrame* frame, grelm::Container::GrelmVectorDC<float>& env,
              grelm::Container::GrelmVectorDC<float>& envPhase);
    // The true-envelope lines of the analysis report; sizes the estimator
    // as the report says.
    void print(EnvelopeEstimation const& settings);
    // The cepstrum of the latest true envelope; null before the estimator exists.
    grelm::Container::GrelmVectorDC<float> const* cepstrum() const;

private:
    grelm::sig_proc::TrueEnvData<float>& trueEnvelope(EnvelopeEstimation const& settings);

    int mTrueEnvelopeMode;
    std::unique_ptr<grelm::sig_proc::TrueEnvData<float>> mTrueEnv;
    std::unique_ptr<grelm::sig_proc::LpcEnvelopeScratch> mLpcScratch;
    grelm::Container::GrelmVector<float> mWork;
    fft_list_s* mPlanCache = nullptr;
};
