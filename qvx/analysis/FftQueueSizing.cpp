// Transient detection holds a stretch of time in the frame queue and in the
// band history: a shorter analysis step (a higher transposition in time)
// puts more frames and columns into the same stretch. Both are sized at
// connect for the shortest step of the run's transposition range, so that no
// change of transposition within it allocates while the run plays.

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
    return new AnaFrame(mFftSize + 2, mCode, mDetectTransients, DataFrame::Allocator());
}

void Fft::reserveForShortestStep()
{
    Globals& g = *globals();
    int const tr = track();
    int const longest = g.maxWindowSize[tr] > 0 ? g.maxWindowSize[tr] : mFftSize;
    int const shortest = g.minWindowSize[tr] > 0 ? g.minWindowSize[tr] : longest;
    double const step = shortest / g.osControl.anaOversampling / g.stepShortening() * mSamplePeriod;
    double const A = transLookAhead(longest), H = transHoldOff(longest), R = transHistory(longest);
    auto within = [step](double span) { return static_cast<int>(std::ceil(std::max(span, 0.0) / step)); };
    double keep;
    {
        std::lock_guard<std::mutex> const lock(g.windowMutex[tr]);
        keep = g.maxLookahead;
    }
    int const frames = within(A + H + keep) + kSpareFrames;
    while (static_cast<int>(mFrames.count + mFrames.freeCount) < frames)
        mFrames.add_free(newFrame());
    // A column stays until the detection, itself a look-ahead behind the
    // newest frame, has passed it by the history's whole reach.
    int const columns = within(2 * A + H + R) + kSpareColumns;
    HistTrN.reserve(static_cast<std::size_t>(mHistBandCount) * static_cast<std::size_t>(columns));
    mHistTimes.reserve(columns);
    while (static_cast<int>(mdHistOrderedColIndices.count + mdHistOrderedColIndices.freeCount) < columns)
        mdHistOrderedColIndices.add_free(0);
}
