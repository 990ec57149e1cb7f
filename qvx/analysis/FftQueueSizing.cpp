// The frame queue holds a stretch of time: the look-ahead of the transient
// detection and of the voiced/unvoiced decision, and the band history of the
// detection. A shorter analysis step (a higher transposition in time) puts
// more frames and columns into the same stretch. Both are sized at connect
// for the shortest step of the run's transposition range, so that no frame
// is made, and no change of transposition within it allocates, while the
// run plays.

#include <algorithm>
#include <cmath>
#include <mutex>

#include "analysis/Fft.h"
#include "framework/Globals.h"

namespace {

// Frames beside those within the look-ahead: the frame being detected, the
// ones the later stages and the output still hold, and the newest one.
constexpr int kSpareFrames = 6;
// Columns beside the history's reach: the newest, the placeholder and the
// one a stale column gives way to.
constexpr int kSpareColumns = 4;

} // namespace

AnaFrame* Fft::newFrame() const
{
    auto* frame = new AnaFrame(mFftSize + 2, mCode, mDetectTransients, DataFrame::Allocator());
    globals()->reserveHeader(*frame);
    return frame;
}

void Fft::reserveForShortestStep()
{
    Globals& g = *globals();
    int const tr = track();
    int const longest = g.maxWindowSize[tr] > 0 ? g.maxWindowSize[tr] : mFftSize;
    int const shortest = g.minWindowSize[tr] > 0 ? g.minWindowSize[tr] : longest;
    double const step = shortest / g.osControl.anaOversampling / g.stepShortening() * mSamplePeriod;
    bool const detects = mDetectTransients;
    double const A = detects ? mTransient.transLookAhead(longest) : 0.0;
    double const H = detects ? mTransient.transHoldOff(longest) : 0.0;
    double const R = detects ? mTransient.transHistory(longest) : 0.0;
    // The decision waits for the frames up to half a window ahead.
    bool const decides = mVufOn || vufNeeded() || envDoClassSinusoids(mEnvProc.get());
    double const V = decides ? 0.5 * longest * mSamplePeriod : 0.0;
    auto within = [step](double span) { return static_cast<int>(std::ceil(std::max(span, 0.0) / step)); };
    double keep;
    {
        std::lock_guard<std::mutex> const lock(g.windowMutex[tr]);
        keep = g.maxLookahead;
    }
    int const frames = within(A + H + keep + V) + kSpareFrames;
    while (static_cast<int>(mFrames.count + mFrames.freeCount) < frames)
        mFrames.add_free(newFrame());
    mVufEstimator.reserveFrames(frames);
    if (!detects)
        return;
    // A column stays until the detection, itself a look-ahead behind the
    // newest frame, has passed it by the history's whole reach.
    mTransient.reserveHistory(within(2 * A + H + R) + kSpareColumns);
}
