#pragma once

// The temporal resampler: renders a stream of sample frames at another rate
// and, following the transposition that the frames' time maps carry, reads
// each stretch of the stream faster or slower, which is the time-domain half
// of transposition. Polyphase windowed-sinc interpolation between two
// adjacent phases, with 21 anti-aliasing kernel sets whose cut-offs span the
// output rates the run can ask for; a segment of the time map picks the set
// that matches its highest transposition. The synthesis runs one after its
// module; the analysis runs its own on frames it builds.

#include <cstdint>

#include "analysis/SegInfo.h"
#include "fft/SWindow.h"
#include "framework/DelaySource.h"
#include "framework/Module.h"
#include "grelm/GrelmVector.h"
#include "grelm/QVXQueue.h"

class BreakPointDesc;

class Module_Resampler : public Module, public DelaySource {
public:
    static constexpr int kKernelSets = 21;

    Module_Resampler(Globals* globals, int channel);
    ~Module_Resampler() override;

    Module* matchesType(ModuleID const& id) override;
    int run(bool) override;
    void print() override;
    DataFrame* connect(DataFrame* in) override;
    void reset() override;
    void reserveForRange() override;
    int filterHalfLength() const override { return mHalfLength; }

    void init(double newRate, bool transposition, float stopAttenuation, float transpositionBound,
              long long startPosition);
    // The kernel set for an effective output rate.
    int get_antialiasing_filter(double rate);
    // The quadratic position law of the front segment.
    void set_resampling_parameters_abc();
    void setup_convolution_kernels(bool publish);

    static ModuleID mResamplerID;

    int mConnectionSize = 0;
    double mOldRate = 0.0;
    double mNewRate = 0.0;
    double mFilterRate = 0.0;
    double mSegLength = 0.0;
    double mMinNewRate = 0.0;
    double mMaxNewRate = 0.0;
    double mMinThetaCut = 0.0;
    double mMaxThetaCut = 0.0;
    double mThetaCutStep = 0.0;
    float mTransition = 0.0f;
    SegQueue mSegQueue;
    // Records made beside a playing run for a wider range, until the queue takes them.
    SegRoom mSegRoom;
    // The points of the input's time map, and the synthesis step's
    // lengthening by the transpositions set, when connected.
    int mSegMapPoints = 2;
    double mConnectLengthening = 1.0;
    double mLastInPos = 0.0;
    double mQueuedEnd = 0.0;
    std::int64_t mOutPos = 0;
    bool mTransposition = false;
    double mRequestedRate = 0.0;
    bool mPublishKernels = true;
    BreakPointDesc* mBPDesc = nullptr;
    int mHalfLength = 0;
    double mStopAtt = 0.0;
    double mKaiserBeta = 0.0;
    double mTranspBound = 0.0;
    int mFilterOver = 0;
    grelm::Container::GrelmVector<float> mvOutBuffer;
    int mPendingOut = 0;
    SWindow mWindow;
    int mInFill = 0;
    grelm::Container::GrelmVector<float> mvInBuffer;
    double mFracPos = 0.0;
    double mSegIndex = 0.0;
    double mCoefA = 0.0, mCoefB = 0.0, mCoefC = 0.0;
    std::int64_t mBufferStart = 0;
    std::int64_t const* mChannelStart = nullptr;
    bool mEndExtended = false;
    bool mFirstFrame = true;
    float const* mKernels[kKernelSets] = {};

private:
    // Nominal output rate: the requested one, else the input's.
    double outputRate() const { return mRequestedRate > 0 ? mRequestedRate : mOldRate; }
    void setRateRange(double inputRate);
    void cutSegments(DataFrame const& in);
    void appendSegment(DataFrame const& in, double length, double factor, int from, int to, double stretch);
    // Makes room for need samples in the input buffer, warning with key's text when it grows.
    void growInput(int need, char const* key);
    float interpolate(int kernel, int E, double frac) const;
    // The steps of run: the input frame's samples and segments taken in;
    // at the end of the data, the input held at its last sample for the
    // filter's length; the output samples of the queued segments, from E,
    // the first input sample still needed, at pos and n, the next output
    // sample's place in the input and in its segment (returns how many lie
    // in complete segments); those samples handed out and the used input
    // dropped.
    void appendInput(DataFrame const& in);
    void extendEnd();
    int resampleSegments(DataFrame& out, int& E, double& pos, double& n);
    void emit(DataFrame& out, int emitted, int E, double pos, double n);

    grelm::Container::GrelmVector<float> mKernelBlock;
};

// The resampler of a channel with the run's settings.
Module* new_resampler(Globals* globals, int channel);
char const* version_resampler();
