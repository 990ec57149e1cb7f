#pragma once

// The builders of analysis handles (any combination of spectral frames,
// transients, F0, voiced/unvoiced values and envelope frames of one input)
// and of source-filter handles (a source and a filter multiplied, their
// envelopes rescaled through real-time slots). Each run is configured by an
// argument vector, assembled first in an object that tests can read.

#include <memory>
#include <vector>

#include "api/ArgVector.h"
#include "api/BuilderParams.h"
#include "api/QVXConfigInfo.h"
#include "fft/SWindow.h"

namespace qvx_2_99_94 {

struct AnaSyntCommonParams {
    lf_WindowType windowType = lf_Hanning;
    int windowSize = 0;
    int fftSize = 0;
    int inputRate = 0;
    int outputRate = 0;
    ICPSParams icps;
    bool shape = false;
    int transpositionMode = 3;
    int remixMode = 0;
    bool transientRemix = false;
    bool transientSynthesis = false;
    MeanEnv_Mode_E meanEnvMode = MEANENV_POWER;
};

struct SpectrumParams {
    TransDetectParams const* transients = nullptr;
    VufParams const* vuf = nullptr;
    double vufFrequency = -1;
    MA_EnvelopeParams const* envelope = nullptr;
};

// The F0 analysis's settings start where its option "-Af0" starts, so that a
// record with only its range set analyses as "-Af0 fm..,fM.." does: the
// histogram estimator (any mode but 0) with its noise threshold, and the
// weights of the scoring estimator of mode 0.
struct F0Params {
    double fm = 50;
    double fM = 1000;
    double F = 3500;
    double sn = 50;
    double M = 0.26;
    double E = 0.14;
    double cgn = 40;
    int smooth = 0;
    int mode = 1;
    bool confidence = false;
};

// The vectors of a multi-analysis, one per result asked for, and the slots they hand out.
struct MultiAnalysisArgs {
    enum Result { kSpectral, kTransients, kF0, kVuf, kEnvelope, kResults };
    std::unique_ptr<ArgVector> vectors[kResults];
    EnvelopeSlots spectralSlots;
    EnvelopeSlots envelopeSlots;
    int sinNoiseRemixSlots[3] = {-1, -1, -1};
    int transientRemixSlots[3] = {-1, -1, -1};
    int vufNoiseErrorSlot = -1;
    int results = 0;
    int processingRate = 0;
    int window = 0;
    int preStageHop = 0;
    int slotsUsed = 0;
};

// Throws QVXError for a positive pool size, an unsuitable envelope type, or a vector too long.
MultiAnalysisArgs multiAnalysisArgs(AnaSyntCommonParams const& common, double oversampling,
                                    SpectrumParams const* spectrum, TransDetectParams const* transients,
                                    F0Params const* f0, VufParams const* vuf, MA_EnvelopeParams const* envelope,
                                    double poolSize);
QVXConfigInfo* initMultiAnalyses(AnaSyntCommonParams const& common, double oversampling, SpectrumParams const* spectrum,
                                 TransDetectParams const* transients, F0Params const* f0, VufParams const* vuf,
                                 MA_EnvelopeParams const* envelope, double poolSize);

enum FilterFeatureSelectorE : int { FILTER_AMPLITUDE = 0, FILTER_PHASE = 1, FILTER_COMPLEX = 2 };

struct SourceRescalingParams {
    bool trueEnvelope = true;
    double f0max = 0;
    double analysisF0max = 0;
    int lpcOrder = 0;
    double rescale[2] = {1.0, 1.0};
    bool unused = false;
};

struct EnvelopeParams {
    bool trueEnvelope = true;
    double f0max = 0;
    double analysisF0max = 0;
    int lpcOrder = 0;
};

struct RescalingFactors {
    double first = 1.0;
    double second = 1.0;
};

// The source-filter vector and its slots: [0] the source's, [1] the filter's.
struct SourceFilterArgs {
    std::unique_ptr<ArgVector> argv = std::make_unique<ArgVector>(64);
    int f0MaxSlots[2] = {-1, -1};
    int lpcOrderSlots[2] = {-1, -1};
    int rescaleSlots[2][2] = {{-1, -1}, {-1, -1}};
};

SourceFilterArgs sourceFilterArgs(int channels, int sourceWindow, int filterWindow, int fftSize, int rate,
                                  double oversampling, FilterFeatureSelectorE product,
                                  SourceRescalingParams const* source, EnvelopeParams const& filter);
QVXConfigInfo* init_source_filter(int channels, int sourceWindow, int filterWindow, int fftSize, int rate,
                                  double oversampling, FilterFeatureSelectorE product,
                                  SourceRescalingParams const* source, EnvelopeParams const& filter,
                                  RescalingFactors const* factors, int outputFrames, bool preroll);

} // namespace qvx_2_99_94
