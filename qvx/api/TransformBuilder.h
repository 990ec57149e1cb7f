#pragma once

// The builders of transformation, cross-synthesis and resampling runs: each
// writes an argument vector from a few settings, creates the run with
// qvxinit and wraps it in a handle that knows the run's real-time slots. The
// vector is assembled in a TransformArgs first, which tests can read.

#include <memory>

#include "api/ArgVector.h"
#include "api/BuilderParams.h"
#include "api/QVXConfigInfo.h"

namespace qvx_2_99_94 {

// The records the flag word selects; a pointer is null where its bit is clear.
struct TransformRecords {
    BasicProcessingParams basic;
    OSControlParams os;
    TransposeParams transpose;
    TransDetectParams detect;
    VufParams vuf;
    MA_EnvelopeParams envelope;
    TransposeParams const* transposePtr = nullptr;
    TransDetectParams const* detectPtr = nullptr;
    VufParams const* vufPtr = nullptr;
    MA_EnvelopeParams const* envelopePtr = nullptr;
    int vectorSize = 0;
    bool preroll = false;
};

// A transformation run's vector and what the builder needs besides it.
struct TransformArgs {
    std::unique_ptr<ArgVector> argv = std::make_unique<ArgVector>(100);
    EnvelopeSlots envelope;
    int sinNoiseRemixSlots[3] = {-1, -1, -1};
    int transientRemixSlots[3] = {-1, -1, -1};
    int outputFrames = 0;
    int preroll = 0;
    int processingRate = 0;
    // The resampling pre-stage: made when hop is above 0.
    int preStageHop = 0;
};

// Throws QVXError for an unknown transposition mode.
TransformRecords transformRecords(int channels, int windowSize, int fftOver, int inputRate, int outputRate,
                                  double maxTransposition, OSControlParams const& os, int vectorSize, int flags,
                                  Transposition_Mode_E mode);
// Throws QVXError for an unsuitable envelope type, a channel list too long
// for its text or a vector too long.
TransformArgs transformArgs(BasicProcessingParams const& basic, OSControlParams const& os,
                            TransposeParams const* transpose, TransDetectParams const* detect, VufParams const* vuf,
                            MA_EnvelopeParams const* envelope, int vectorSize, bool preroll);

// The vector of the older overload, written straight from the flag word: the
// channel list of icps with bit 0. Throws QVXError for a channel list too
// long for its text or a vector too long.
TransformArgs flagWordTransformArgs(ICPSParams const& icps, int windowSize, int fftOver, int inputRate,
                                    int outputRate, double maxTransposition, OSControlParams const& os,
                                    int vectorSize, int flags, Transposition_Mode_E mode);

QVXConfigInfo* init_cf_transform(int channels, int windowSize, int fftOver, int inputRate, int outputRate,
                                 double maxTransposition, OSControlParams const& os, int vectorSize, int flags,
                                 Transposition_Mode_E mode);
QVXConfigInfo* init_cf_transform(ICPSParams const& icps, int windowSize, int fftOver, int inputRate, int outputRate,
                                 double maxTransposition, OSControlParams const& os, int vectorSize, int flags,
                                 Transposition_Mode_E mode);
QVXConfigInfo* init_cf_transform(BasicProcessingParams const& basic, OSControlParams const& os,
                                 TransposeParams const* transpose, TransDetectParams const* detect,
                                 VufParams const* vuf, MA_EnvelopeParams const* envelope, int vectorSize,
                                 bool preroll);
std::unique_ptr<ArgVector> crossArgs(int channels, int windowSize, int windowSize2, int fftOver, int rate,
                                     double oversampling, double X, double x, double Y, double y, double qFactor,
                                     double phaseSyncThreshold, int flags);
QVXConfigInfo* init_crossX(int channels, int windowSize, int windowSize2, int fftOver, int rate, double oversampling,
                           double X, double x, double Y, double y, double qFactor, double qExponent, int vectorSize,
                           double phaseSyncThreshold, int flags);
QVXConfigInfo* initResample(int channels, int hop, int inputRate, int outputRate, int resS);

// The FFT size for a window: a power of two from 4 up, times 2^fftOver.
int fftSizeFor(int windowSize, int fftOver);
// Creates the run of argv with qvxinit and wraps it; null when qvxinit fails.
QVXConfigInfo* makeHandle(std::unique_ptr<ArgVector> argv, int outputFrames, int preroll, int kind);
// Tells a new transformation handle which slot carries which parameter; a
// warp slot starts with the identity warp up to the processing rate.
void recordTransformSlots(QVXConfigInfo& handle, TransformArgs const& t);

} // namespace qvx_2_99_94
