#pragma once

// Phase locking of the analysis: the bins of each peak's lobe follow the
// phase of one centre bin at resynthesis, which keeps a stationary partial's
// lobe coherent when its phases are advanced apart. The centre is the bin
// whose frequency estimate is a fixed point closest to it with the largest
// amplitude; the signed distance of every locked bin to its centre is
// written into the frame. With transient preservation, the regions of a
// transient's peaks are restored or left unlocked, and the extrema found
// again on what the transient left.

#include <vector>

#include "analysis/AnaFrame.h"
#include "grelm/GrelmVector.h"
#include "grelm/Indices.h"

class PhaseLocking {
public:
    template <class T>
    using Vector = grelm::Container::GrelmVector<T>;

    struct Params {
        // Whether the frames' lobes are locked at all (frames with frequencies).
        bool lockPeaks = false;
        // Transient preservation: transient regions are handled apart.
        bool transientAware = false;
        // "-ps": the tolerance of a bin's frequency against its centre's.
        float tolerance = 0.5f;
    };

    // What earlier stages decided for the frame: its transient state and
    // the transient remix's amplitude factor, relaxation and its target.
    struct FrameFacts {
        bool transient = false;
        bool complete = false;
        float ampFactor = 1.0f;
        float relaxation = -1.0f;
        float relaxationTarget = 0.0f;
    };

    void setParams(Params const& params) { mParams = params; }
    Params const& params() const { return mParams; }
    // Room for a spectrum of fftSize, and for the rebuilt extrema of transient regions.
    void setup(int fftSize, double samplePeriod, bool vector, bool transients);
    // The window's main lobe (bins of the longest window) and the shortest window length.
    void setWindow(float mainLobeWidth, int minWindow);
    // The flags of bins of amplitude 0 carry from frame to frame.
    void reset() {}

    // Locks the frame's lobes and marks the bins a transient restarts.
    void process(AnaFrame* frame, FrameFacts const& facts);

    void lockWithoutTransients(AnaFrame* frame, Vector<float> const& distance);
    void lockWithTransients(AnaFrame* frame, bool keepTransientRegions, FrameFacts const& facts,
                            Vector<float> const& distance);
    // The frame's extrema found again over its runs of transient peaks.
    void completeMinMaxPos(AnaFrame* frame);

private:
    struct Limits {
        float T, R, S;
    };
    Limits limits(AnaFrame const* frame) const;
    void restoreTransientRegion(AnaFrame* frame, int start, int end, bool keepTransientRegions,
                                FrameFacts const& facts);
    void markRestarts(AnaFrame* frame, FrameFacts const& facts) const;

    Params mParams;
    int mFftSize = 0;
    double mSamplePeriod = 0.0;
    bool mVector = false;
    float mMainLobeWidth = 0.0f;
    int mMinWindow = 0;
    // Per bin: whether it has amplitude 0 and waits for a neighbour to lock to.
    Vector<grelm::grelm_indices::BoolEl> mZeroBins;
    // Per bin: the distance of its frequency estimate from its own centre, in bins.
    Vector<float> mBinDistance;
    // The extrema rebuilt over transient regions, reserved for every bin at
    // set-up; plain vectors, whose appends stay inline.
    std::vector<int> mRebuiltMaxima;
    std::vector<int> mRebuiltMinima;
    std::vector<int> mRebuiltBounds;
};
