#pragma once

// The analysis parameters of one input of a run: analysis kind, window and
// FFT size, transient detection, voiced/unvoiced estimation, spectral
// envelope and the output choices that the analysis serves.

#include <string>

#include "grelm/GrelmVector.h"

// The FFT size is an int: 2 to this power is the largest it can be, and so
// the largest oversampling exponent ("-Np") of a one-sample window.
inline constexpr int kLargestFftSizeExponent = 30;

struct ParametresAnalyseur {
    // Put by the interface's builders into their vectors and recognised by
    // address only (a user typing the same text does not select them).
    static constexpr char mcOutputEnv[] = "-output_env";
    static constexpr char mcOutputVuf[] = "-output_vuf";

    bool enabled = false;
    std::string kind = "fft";
    int maskType = 6;
    int picWidth = 2;
    int frameCode = 0x100;
    std::string windowName = "hanning";
    int fftSize = 0;
    int fftSizeFactor = 0;
    std::string f0Param;
    int trueLpc = 0;
    int freezeParam = 30;
    std::string newfreezeParam;
    std::string tdMinRelLevel;
    std::string tdMinAmpLevel;
    float tdMinOffset = 0.0f;
    bool tdForceRelax = false;
    int tdEvalStrength = 1;
    bool tdKsc = false;
    float transpositionFilter = 0.0f;
    float trVure = 1.0f;
    float trVure2 = 0.0f;
    int transpositionMode = 0;
    bool synTransposition = false;
    bool nOutputFlag1 = false;
    bool nOutputFlag2 = false;
    bool phaseOutput = false;
    bool keepPhase = false;
    std::string tdAmpFactor;
    std::string tdRelax;
    std::string tdRelaxTo;
    double tdMaxKeepTime = -1.0;
    std::string envWarp;
    std::string beatPosFile;
    float beatPosN = 1.0f;
    float beatPosA = 0.1f;
    float beatPosB = 0.015f;
    bool envPl = false;
    float tdEvalExponent = 2.0f;
    float tdGaussThreshold = -1.0f;
    int harmCoverCriterion = 1;
    float harmThreshFactor = -1.0f;
    float harmCoverLimit = 0.9f;
    float tdBandEntries = 10.0f;
    float tdThreshFactor = 1.4f;
    int tdAlgorithm = 5;
    float tdDurationFactor = 1.0f;
    float tdActTime = 2.0f;
    float tdHoff = 0.5f;
    float tdHistTime = -1.0f;
    float phaseSyncFactor = 0.5f;
    float pdMinMax = 1.0f;
    float tdBandLow = 0.0f;
    float tdBandHigh = -1.0f;
    int harmPartials = 0;
    float harmBandwidthFactor = 1.5f;
    float harmIntegration = 0.0f;
    std::string vuRemix;
    bool vuRemixResidual = false;
    int vuPeakSlopes = 200;
    double vuPeakMaxSlope = 5.0;
    int vuPeakPowerOfTwo = 2;
    int vuDemod = 0;
    float tdClickLength = -1.0f;
    float peakThreshold = 1.0f;
    float formantCount = 5.0f;
    bool outputChosen = false;
    std::string lpcOrder;
    int envOrder = 30;
    double envMaxFreq = -1.0;
    bool envOrderPlus = false;
    // Spectrum normalisation, and the run computes analysis data only.
    bool nsFlag = false;
    bool analysisOnly = false;
    // "-P" with a digit: transient preservation (non-zero) and the
    // transient-aware locking it brings; a transient marker output asks for
    // detection alone.
    int transientPreserve = 0;
    bool transientDetect = false;
    // Sinusoidal peak models are asked for by an output of the run.
    bool peakModelRequest = false;
    bool tdNoSync = false;
    bool trueEnvelope = false;
    bool envelopeOn = false;
    float envOrderFactor = 2.0f;
    int envMode = 513;
    bool outputOptionGiven = false;
    bool lsfOutput = false;
    int lsfOrder = 44;
    int lsfMethod = 1;
    float envF0Scale = 1.0f;
    int envKind = 0x104;
    bool envTrInHz = false;
    float envTr = 0.0f;
    std::string envScale;
    std::string envScaleSource;
    std::string trueEnvOrder;
    bool trueEnvOrderIsMaxF0 = false;
    int envScaleMode = 0;
    double envScaleDlParam = 700.0;
    bool glottisFlag = false;
    bool gciDetection = false;
    std::string glottisRange1;
    std::string envGl1;
    std::string envGl2;
    std::string envGl3;
    std::string envRdPar;
    std::string glottisRange2;
    std::string envGlNew1;
    std::string envGlNew2;
    std::string envGlNew3;
    bool keepUvT = false;
    bool keepUvD = false;
    float vuBandCount = 6.0f;
    std::string vuNoiseErrLevel;
    float vuRatioThreshold = 0.3f;
    float vuFactor = 1.0f;
    std::string vuLowSinPartLimit;
    std::string vuSinPartForce;
    float vuRthFreqLow = 4000.0f;
    float vuRthFreqHigh = 12000.0f;
    bool vuRepGiven = false;
    float vuRepGain = 10.0f;
    grelm::Container::GrelmVector<float> vuRepSet;
    bool outputV = false;
    bool outputEnvelope = false;
    bool outputVuf = false;
};
