// The frame queue holds a stretch of time: the look-ahead of the transient
// detection and of the voiced/unvoiced decision, and the band history of the
// detection. A shorter analysis step (a higher transposition in time, a
// slower stretch) puts more frames and columns into the same stretch. The
// frames are sized at connect for the shortest step of the run's range, and
// made again beside the playing run when its range widens, before the run is
// given the values that need them; the columns, small, are sized once for
// the shortest step of any range. No frame is made while the run plays.

#include <algorithm>
#include <cstdint>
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
// The shortest analysis step of any range, as a fraction of the hop: the
// slowest stretch (100) at the highest transposition in time (4800 cents).
constexpr double kWidestShortening = 100.0 * 16.0;

int within(double span, double step)
{
    return static_cast<int>(std::ceil(std::max(span, 0.0) / step));
}

} // namespace

AnaFrame* Fft::newFrame() const
{
    auto* frame = new AnaFrame(mFftSize + 2, mCode, mDetectTransients, DataFrame::Allocator());
    globals()->reserveHeader(*frame);
    return frame;
}

Fft::StepAt Fft::stepAt(double shortening) const
{
    Globals const& g = *globals();
    int const tr = track();
    int const longest = g.maxWindowSize[tr] > 0 ? g.maxWindowSize[tr] : mFftSize;
    int const shortest = g.minWindowSize[tr] > 0 ? g.minWindowSize[tr] : longest;
    return {longest, shortest / g.osControl.anaOversampling / shortening * mSamplePeriod};
}

int Fft::framesAtShortening(double shortening) const
{
    Globals& g = *globals();
    int const tr = track();
    auto const [longest, step] = stepAt(shortening);
    bool const detects = mDetectTransients;
    double const A = detects ? mTransient.transLookAhead(longest) : 0.0;
    double const H = detects ? mTransient.transHoldOff(longest) : 0.0;
    // The decision waits for the frames up to half a window ahead.
    bool const decides = mVufOn || vufNeeded() || envDoClassSinusoids(mEnvProc.get());
    double const V = decides ? 0.5 * longest * mSamplePeriod : 0.0;
    double keep;
    {
        std::lock_guard<std::mutex> const lock(g.windowMutex[tr]);
        keep = g.maxLookahead;
    }
    return within(A + H + keep + V, step) + kSpareFrames;
}

void Fft::reserveForShortestStep()
{
    Globals& g = *globals();
    mConnectShortening = g.stepShortening();
    reserveForRange();
    mFrameRoom.adoptInto(mFrames);
    // The medians and the history are sized once for the shortest step of
    // any range: they are small beside the frames.
    mVufEstimator.reserveFrames(framesAtShortening(kWidestShortening));
    if (!mDetectTransients)
        return;
    auto const [longest, step] = stepAt(kWidestShortening);
    double const A = mTransient.transLookAhead(longest);
    double const H = mTransient.transHoldOff(longest);
    double const R = mTransient.transHistory(longest);
    // A column stays until the detection, itself a look-ahead behind the
    // newest frame, has passed it by the history's whole reach.
    mTransient.reserveHistory(within(2 * A + H + R, step) + kSpareColumns);
}

void Fft::reserveForRange()
{
    if (!mQueueMode)
        return;
    Globals const& g = *globals();
    double const shortening = std::max(mConnectShortening, g.rangeShortening()) * g.stretchLengthening();
    mFrameRoom.fillTo(static_cast<std::uint64_t>(framesAtShortening(shortening)), [this] { return newFrame(); });
}
