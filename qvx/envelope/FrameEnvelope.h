#pragma once

// The pieces of the analysis method's frame envelope estimation that need no
// analysis frame: configuring the true-envelope estimator, the LPC envelope
// of a windowed signal, the order of the true envelope and the true envelope
// of one amplitude spectrum. The analysis method's calcEnvelope strings them
// together with its frame and parameters.

#include "envelope/TrueEnvData.h"
#include "fft/PlanCaches.h"
#include "fft/libfft.h"
#include "grelm/GrelmVector.h"
#include "grelm/GrelmVectorDC.h"

namespace grelm::sig_proc {

// The estimator's creator set-up from the true-envelope mode word.
void configureTrueEnvelope(TrueEnvData<float>& estimator, int mode, bool keepPhase);
// The warping break at 1000 Hz for a sample rate; the warping vectors are
// emptied whenever it changes.
void connectTrueEnvelope(TrueEnvData<float>& estimator, double sampleRate);

// Scratch of the LPC envelope, kept between frames.
struct LpcEnvelopeScratch {
    Container::GrelmVector<double> signal;
    Container::GrelmVector<double> coefficients;
    Container::GrelmVector<double> autocorrelation;
    // The spectrum of the prediction polynomial, in place (N + 2 values).
    Container::GrelmVectorDC<double> work;
    libfft::PlanCaches plans;
};

// Takes lpcEnvelope's plans and makes room in the scratch for frames of the
// FFT size at any order, so that they allocate and lock nothing.
void prepareLpcEnvelope(LpcEnvelopeScratch& scratch, int fftSize);

// env: the windowed signal on entry, the log envelope of N/2+1 bins of the
// all-pole model of the given order (limited to 0 .. N-1) on return; with
// envPhase, its unwrapped phase (Nyquist 0). A silent signal gives the flat
// envelope of the floor and zero phase.
void lpcEnvelope(Container::GrelmVectorDC<float>& env, Container::GrelmVectorDC<float>* envPhase, double order,
                 int fftSize, LpcEnvelopeScratch& scratch);

struct TrueEnvelopeOrder {
    int fixedOrder = 30;
    bool hasParameter = false;
    bool maxF0Mode = false;  // the parameter is a maximum F0 in Hz, else an order
    bool automatic = false;
    float automaticScale = 1.0f;
};

// The order for one frame from the settings, the parameter's value at the
// frame time and the frame's F0. Orders of at least 0 are limited to
// 1 .. (N-2)/2; a negative fixed order stays (the estimator's automatic branch).
int trueEnvelopeOrder(TrueEnvelopeOrder const& settings, double parameter, double sampleRate, int fftSize,
                      double f0);

// env: the linear amplitude spectrum on entry, its true envelope in natural
// logs on return (N/2+1 bins); with envPhase the envelope's phase (Nyquist 0).
// An empty frame, or one whose largest amplitude is at the floor, gives the
// flat floor envelope and zero phase without running the estimator.
// Returns the working order, or -1 for the flat envelope.
int trueEnvelopeFrame(TrueEnvData<float>& estimator, fft_list_s* cache, Container::GrelmVectorDC<float>& env,
                      Container::GrelmVectorDC<float>* envPhase, Container::GrelmVector<float>& work,
                      bool emptyFrame, int fftSize, int winLength, double vuf, double sampleRate, int order,
                      double threshold);

} // namespace grelm::sig_proc
