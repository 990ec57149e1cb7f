#pragma once

// The analysis method's settings for a frame's spectral envelope, which its
// envelope stage estimates with them: the method (LPC or the true
// envelope), the sizes, and the orders with the handlers that vary them
// frame by frame. The method keeps the handlers; the record points at them.

#include "grelm/ParameterHandler.h"

struct EnvelopeEstimation {
    // The analysis's envelope type: LPC (kLpc) or the true envelope.
    static constexpr int kLpc = 260;
    int method = kLpc;
    int fftSize = 0;
    double sampleRate = 0.0;
    // The envelope phase is estimated beside the amplitude.
    bool phase = false;
    // The frames hold complex spectra only, from which no envelope is made.
    bool complexSpectrum = false;
    // The analysis outputs envelopes, and with the true envelope its cepstrum.
    bool analysisOnly = false;
    // LPC: the order at a frame's time.
    ParameterHandler<false> const* lpcOrder = nullptr;
    // The true envelope: its order, or the handler that gives it (an order,
    // or with orderIsMaxF0 a highest F0) frame by frame; the automatic order
    // and its scale; the difference threshold in dB.
    int trueEnvOrder = 30;
    ParameterHandler<false> const* trueEnvOrderParam = nullptr;
    bool orderIsMaxF0 = false;
    bool autoOrder = false;
    float autoOrderScale = 1.0f;
    float trueEnvDiff = 2.0f;
};
