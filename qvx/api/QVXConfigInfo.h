#pragma once

// The handle that the builders hand to callers: a main run, optionally a
// resampling stage that feeds it and post-processor runs that turn its
// analysis frames into further results. It remembers which real-time slot of
// the main run carries which parameter, and applies the constant
// transposition and stretch the caller sets before the next block.

#include <memory>
#include <vector>

#include "api/ArgVector.h"
#include "framework/RunRange.h"
#include "grelm/GrelmVector.h"

class DataFrame;
struct P_handle;

// The opaque handle of the plain-function entries: a QVXConfigInfo.
struct QVX_handleS;

namespace qvx_2_99_94 {

// Output levels by kind.
struct BufferSizes {
    int soundFrames = 0;
    int spectralFrames = 0;
    int envelopeFrames = 0;
    int transientItems = 0;
    int vufItems = 0;
    int f0Items = 0;
};

class QVXConfigInfo {
public:
    // The kinds of a run's output; frames of kinds 2 and 4 come once per channel.
    enum Kind : int {
        kSound = 1,
        kSpectral = 2,
        kEnvelope = 4,
        kTransients = 8,
        kVuf = 16,
        kF0 = 32,
        kPostProcessed = 64,
    };

    struct PostProcessor {
        P_handle* handle;
        int kind;
    };

    // Takes ownership of run.
    QVXConfigInfo(P_handle* run, int kind);
    QVXConfigInfo(QVXConfigInfo const&) = delete;
    QVXConfigInfo& operator=(QVXConfigInfo const&) = delete;
    ~QVXConfigInfo();

    static QVXConfigInfo* of(QVX_handleS* handle) { return reinterpret_cast<QVXConfigInfo*>(handle); }
    QVX_handleS* handle() { return reinterpret_cast<QVX_handleS*>(this); }

    void reset();
    // In: float or short; the output level, or -1.
    template <class In>
    int process(In const* in, int frames);
    template <class In>
    int processFrame(In const* in, int frames, double soundPosition);
    int processToEof(int minFrames);
    void applyPendingConstants();

    int getOBufLevel();
    void getOBufLevels(BufferSizes& sizes);
    int getRequiredFrames(int input);
    int getMaxDelay(double maxTranspositionCents);
    // Sizes the run, and the stage before it, for this range as well as its
    // own; safe beside the thread that runs them (Globals::reserveForRange).
    void reserveForRange(RunRange const& range);
    int getDelay();

    void setPostProcessors(P_handle* spectral, P_handle* transient, P_handle* envelope, P_handle* vuf, P_handle* f0);
    int postProcessMulti();
    int postProcessMultiToEof(int minFrames);
    void postProcessFftFrames();
    // The frames of up to steps whole analysis steps of the spectral or envelope output.
    int takeStepFrames(DataFrame** frames, int steps, bool envelope);

    void setEnvWarpRTCtrl(int envSlot, int envRow, int filterSlot, int filterRow);
    // K 0: the envelope's warp, 1: the filter envelope's; 0, or -1 without a slot and row.
    template <int K>
    int setEnvWarpControlArray(int n, double const* x, double const* y);
    void setXMixVal(double X, double x, double Y, double y, double qFactor, double qExponent);
    // Writes value into the main run's slot when the slot exists.
    void setSlot(int slot, double value);

    QVXConfigInfo* preStage = nullptr;
    grelm::Container::GrelmVector<float> stageBuffer;
    bool constantsPending = true;
    double transposition = 0;
    double keepEnvTransposition = 0;
    double stretch = 1.0;
    P_handle* run;
    bool underflow = false;
    int envRescaleSlots[2] = {-1, -1};
    int filterEnvRescaleSlots[2] = {-1, -1};
    int f0MaxSlot = -1;
    int filterF0MaxSlot = -1;
    int lpcOrderSlot = -1;
    int filterLpcOrderSlot = -1;
    int envWarpSlots[2] = {-1, -1};
    int envWarpRows[2] = {-1, -1};
    int sinNoiseRemixSlots[3] = {-1, -1, -1};
    int vufNoiseErrorSlot = -1;
    int transientRemixSlots[3] = {-1, -1, -1};
    int glottisRdSlot = -1;
    int crossSynthesisSlots[6] = {-1, -1, -1, -1, -1, -1};
    std::vector<PostProcessor> postProcessors;
    grelm::Container::GrelmVector<DataFrame const*> channelFrames;
    int kind;
    int spectralIndex = -1;
    int transientIndex = -1;
    int envelopeIndex = -1;
    int vufIndex = -1;
    int f0Index = -1;
    // The vectors the runs were made from: a run may keep pointers into them.
    std::vector<std::unique_ptr<ArgVector>> argumentVectors;

private:
    // A level of the given kind as frames: per-channel kinds count once per step.
    static int asFrames(int level, int kind, P_handle* from);
    int postProcessorLevels();
    // Feeds the pre-stage's output for one block into the main run.
    int feedFromPreStage(int pulled);
    int levelOfRun(int level);
    // One block through the pre-stage (staged) or straight into the run (direct), then the post-processors.
    template <class Direct, class Staged>
    int oneBlock(Direct direct, Staged staged);
};

} // namespace qvx_2_99_94
