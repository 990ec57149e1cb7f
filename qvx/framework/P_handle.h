#pragma once

// The run handle: the part of a run's configuration that the public interface
// exchanges with the running graph (memory-input rings, output, positions,
// real-time slots, progress) and the per-input window-size bounds. Globals
// derives from it, so the handle given to a caller is the run itself.

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "framework/IODataTag.h"
#include "framework/PartPatch.h"
#include "framework/QVXIOBuffer.h"
#include "grelm/QVXQueue.h"
#include "grelm/GrelmVector.h"

class DataFrame;
struct Globals;

struct P_handle {
    using DataQueue = qvx_2_99_94::QVXQueue<IODataTag*, qvx_2_99_94::PDestruct<IODataTag*>>;

    P_handle(int, char const*);
    P_handle(P_handle const&) = delete;
    P_handle& operator=(P_handle const&) = delete;
    virtual ~P_handle();

    // Cuts the run's patches into parts at their thread connectors.
    bool prepareThreads(Globals* globals);
    // Grows this run's slots to the other's count (new slots NaN) and takes
    // the other's set values; a slot set differently in both is refused.
    void mergeRtParams(grelm::Container::GrelmVector<double> const& other);

    bool inputEnded = false;
    bool memoryOutput = false;
    bool memoryInput[2] = {};
    bool dataInput[2] = {};
    bool feedSilence[2] = {};
    int requiredFrames[2] = {};
    int maxWindowSize[2] = {};
    int minWindowSize[2] = {};
    float windowSizeLogStep[2] = {};
    int winnValue[2] = {10, 10};
    bool framePositionGiven[2] = {};
    double framePosition = 0.0;
    int inputWritePos[2] = {};
    int inputWraps[2] = {};
    std::vector<float> inputRing[2];
    grelm::Container::GrelmVector<DataFrame*> inputFrames[2];
    // Hop that data inputs use instead of their own when not negative.
    double fixedHop = -1.0;
    // Keeps data inputs from applying the "-syntr" break-point transposition.
    bool synTranspositionBypass = false;
    grelm::Container::GrelmVector<double> rtParams;
    double outputSampleRate = 0.0;
    double inputSampleRate = 0.0;
    int channels = 0;
    std::int64_t outputPosition = 0;
    std::int64_t inputPosition = 0;
    bool dataOutput = false;
    qvx_2_99_94::QVXIOBuffer outputBuffer;
    DataQueue dataQueue;
    std::vector<PartPatch> parts;
    double progressPosition = 0.0;
    bool progressReported = false;
    std::string statusMessage;
    int rawAnalysisMode[2] = {};
    int fftSize[2] = {};
    // Guards a sound-file output shared by the channels; made when needed.
    std::optional<std::mutex> outputMutex;
    bool outputMutexReady = false;
};
