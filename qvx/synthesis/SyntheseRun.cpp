// The synthesis module's processing step: the first intake primes the frame
// queue, every later step takes one frame in and emits the output samples
// that no frame still to come can reach, normalised by the summed squared
// windows, with the time map of the segments they render.

#include <algorithm>
#include <cmath>
#include <string>

#include "framework/DataFrameAna.h"
#include "framework/Globals.h"
#include "framework/Module_Canal.h"
#include "grelm/LangMessages.h"
#include "grelm/QVXError.h"
#include "synthesis/Module_Synthese.h"

namespace {

// The emission limit at its two extremes. While flushing, the limit starts at kFar, so no segment
// end lies beyond it. Otherwise it starts at -kFar, and emissionLimit also returns -kFar when no
// frame qualifies, so no segment passes.
constexpr long long kFar = 4611686018427387904LL;
// Relative tolerance used by sameFactor and by the joining of equal dilations in mergeTimeMap.
constexpr double kFactorTolerance = 2.220446049250313e-15;

// The half-sample offset of the centre of a window of even length.
double half(int L) { return ((L + 1) % 2) / 2.0; }

bool sameFactor(double previous, double factor)
{
    return std::fabs(previous - factor) < factor * kFactorTolerance;
}

} // namespace

// Every frame taken is appended to the back of mFrameQueue, so back() is always the newest frame,
// which firstIntake relies on. The caller sets the start position and data; only the window
// fields, mPastSamples and mUse are reset here.
SynthFrame* Module_Synthese::takeFrame(int winSize, int frameSize)
{
    // An empty free list is first refilled from mFrameRoom. If take_free still yields null, a new
    // frame is built and queued the same way.
    if (mFrameQueue.freeList.empty())
        mFrameRoom.adoptInto(mFrameQueue);
    SynthFrame* frame = mFrameQueue.take_free();
    if (frame) {
        frame->mWinSize = winSize;
        frame->mWindowLen = frameSize;
        frame->mWinIndex = getWindowIndex(winSize);
        frame->mPastSamples = 0;
        frame->mUse = true;
    } else {
        frame = new SynthFrame(this, winSize, frameSize, mFFTSize, mSampleRate, DataFrame::Allocator{});
    }
    mFrameQueue.push_back(frame);
    return frame;
}

// Appends a segment for this header to mSegQueue, drawing from mSegRoom.
SegInfo* Module_Synthese::takeSegment(FrameHeaderBase const& header) { return pushSegment(mSegQueue, mSegRoom, header); }

bool Module_Synthese::frequencyDomain(DataFrame const& in)
{
    constexpr float kFloatEps = 1.1920929e-07f;
    return mTransMode == 2 ||
           (mTransMode == 1 && static_cast<float>(Module_Canal::getMeanDilate(in, in.mSampleRate)) < 1 + kFloatEps);
}

// Returns -1 once the output is finished. Otherwise it returns firstIntake's 0 on the first call
// and steadyState's code after that.
int Module_Synthese::run(bool newInput)
{
    mCurrentInput = mInput;
    DataFrame* in = mCurrentInput;
    if (newInput && mShapeInv != 0)
        delaySearch().record().clearFlags();
    // mFlushing is only ever set here, so once end of data has arrived every later call flushes.
    if (newInput && in->mEndOfData)
        mFlushing = true;
    if (mFirstFrame && mFlushing) {
        // An input that ends before its first frame produces no output.
        mOutput->resize(0, false);
        mOutput->mEndOfData = true;
        return -1;
    }
    return mFirstFrame ? firstIntake() : steadyState(newInput);
}

// Validates the first frame and optionally processes its peaks. It clears the phase memory for
// frame codes 0x400 and 0x800 and starts the fade-in. It then places the first frame, prepares the
// VUF compensation tables and keeps the last sinusoid spectrum. The output header is left reset
// with zero samples, so the first intake never emits audio.
int Module_Synthese::firstIntake()
{
    DataFrame* in = mCurrentInput;
    if (!in->mHasExt)
        in->throwError("Module_Synthese::run", "cannot retrieve extended header info\n");
    // The ramp reads the first dilation and "-U" the last source time.
    if (in->mMapTimes.empty() || in->mTranspMap.empty())
        throw qvx_2_99_94::InternalError("<<Module_Synthese::run()>>\nEmpty time vector\n", -1);
    int const L = in->mWindowSize;
    if (mSynTransform) {
        // Only frame kinds 1 and 3 may be cast to DataFrameAna for sfpProcessPeaks.
        if (in->mFrameKind != 1 && in->mFrameKind != 3) {
            std::string text;
            CreateMessageString(text,
                                "Module_Synthese::run:: error synthesizer processing requested but input frame tag "
                                "%d cannot be cast to DataFrameAna \n",
                                in->mFrameKind);
            throw qvx_2_99_94::InternalError(mMessage.c_str(), text.c_str(), in->mFrameKind);
        }
        sfpProcessPeaks(static_cast<DataFrameAna*>(in));
    }
    mOutPos = mStartOffset;
    // Frames coded 0x400 or 0x800 get a zeroed phase memory of FFTSize/2 + 1 bins, for example 513
    // bins for an FFT of 1024.
    int const code = in->mCode & 0x1f00;
    bool const freqCoded = code == 0x400 || code == 0x800;
    if (freqCoded) {
        mvLastSinPhase.resize(mFFTSize / 2 + 1);
        std::fill(mvLastSinPhase.begin(), mvLastSinPhase.end(), 0.f);
    }
    // The fade-in argument scales with the first dilation over the window. For example, a dilation
    // of 1 with L = 1024 passes 2/1024.
    mOverlapAdder.startFadeIn(static_cast<float>(2 * in->mTranspMap[0] / L));
    mLastInTime = in->mRunningTime;

    bool const phaseOnly = freqCoded && mChannelSync.bins() > 0;
    // One frame per input: the frame is centred at mStartOffset. For example, with offset 0 and L
    // = 1024, half gives 0.5, so the centre is 0.5 and the start is llrint(0.5 - 511.5) = -511.
    if (mOnePerInput == 1) {
        SynthFrame* frame = takeFrame(L, in->mWindowLen);
        mFramePos = mStartOffset;
        mFrameCentre = std::nearbyint(mFramePos) + half(L);
        decodeFrame(*frame, in, std::llrint(mFrameCentre - (L - 1) / 2.0), phaseOnly, true, in->mHop);
        // mPastSamples counts the frame's samples that lie before mOutPos, floored at 0. With
        // start -511 and mOutPos 0 this gives 511.
        frame->mPastSamples = std::max<long long>(mOutPos - frame->mStartPos, 0);
    } else {
        placeByTimeMap(*in, L);
    }

    // The newest frame is the back of the queue, since takeFrame appends every frame there.
    SynthFrame* newest = mFrameQueue.back();
    if (mChannel == 0)
        mVufCompensation.prepareFrame(newest->mVuf, mFFTSize);
    bool const forced = mRandomizer.params().force;
    // Forced randomisation needs a cut-off, meaning mVuf of at least 0.
    if (forced && newest->mVuf < 0)
        throw qvx_2_99_94::InternalError("synthese::connect", "cannot force randomization without vuf\n", -1);
    if (mShapeInv != 0 || forced)
        keepLastSinSpectrum(*in, L);
    // The multichannel phase decode runs once, on the last channel.
    if (mChannelSync.bins() > 0 && mChannel == mGlobals->channels - 1)
        newsyncMCPhaseDecode();

    DataFrame* out = mOutput;
    out->mTime = in->mTime;
    out->mRunningTime = in->mRunningTime;
    out->mStretch.clear();
    out->mTranspMap.clear();
    out->mMapTimes.clear();
    out->mWindowLen = 0;
    out->mEndOfData = false;
    out->resize(0, false);
    out->mSampleRate = mSampleRate;
    // From now on run goes to steadyState.
    mFirstFrame = false;
    return 0;
}

// Fills the time from mStartOffset up to the first frame's source time E with silent frames spaced
// si apart in the input and so apart in the output. Each silent frame gets a one-interval segment.
// The real frame is then decoded at the output position F that corresponds to E.
void Module_Synthese::placeByTimeMap(DataFrame const& in, int L)
{
    double const sr = mSampleRate;
    double const m = getMeanPC(in.mMapTimes, in.mStretch);
    double const base = L / mGlobals->osControl.anaOversampling;
    // The ratio so/si is always m. For example, with base 512: m = 2 gives so = 512 and si = 256,
    // while m = 0.5 gives so = 256 and si = 512.
    double const so = m < 1 ? base * m : base;
    double const si = m < 1 ? base : base / m;
    double const E = sr * in.mMapTimes.back();
    // Each segment carries the inverse mean dilation at both of its ends, and factor 1.
    double const dilation = 1.0 / Module_Canal::getMeanDilate(in, sr);
    double inPos = mStartOffset;
    double outPos = mStartOffset;
    auto fillSegment = [&](SegInfo* seg, double start, double end, double t0, double t1) {
        seg->mStart = start;
        seg->mEnd = end;
        seg->mFactor = 1;
        FrameHeaderBase& h = seg->mHeader;
        h.mMapTimes.resize(2);
        h.mMapTimes[0] = t0;
        h.mMapTimes[1] = t1;
        h.mTranspMap.resize(2);
        h.mTranspMap[0] = h.mTranspMap[1] = dilation;
        h.mStretch.resize(1);
        h.mStretch[0] = m;
    };
    // The loop stops once at most 1.1·si of source is left for the real frame. For example, with E
    // = 1000, si = 256 and a start of 0, silent frames are placed at 0, 256 and 512, inPos ends at
    // 768, and 232 samples remain.
    while (inPos + 1.1 * si < E) {
        SegInfo* seg = takeSegment(in);
        fillSegment(seg, outPos, outPos + so, inPos / sr, (inPos + si) / sr);
        inPos += si;
        seg->mHeader.mRunningTime = seg->mHeader.mMapTimes[1];
        // The segment's time is the sample centre of the next input position, while its running
        // time is its end source time.
        seg->mHeader.mTime = (std::nearbyint(inPos) + half(L)) / sr;

        // A silent frame that only adds its window weight.
        SynthFrame* frame = takeFrame(L, L);
        frame->FrameHeaderBase::copyScalars(in);
        // The frame's start is chosen so that its centre falls on outPos.
        frame->mStartPos = std::llrint(outPos - (L - 1) / 2.0);
        frame->mPastSamples = std::max<long long>(mOutPos - frame->mStartPos, 0);
        frame->mSilent = true;
        std::fill(frame->mBD.begin(), frame->mBD.end(), 0.f);
        // Code 0x1000 marks this frame as one of the frames that emissionLimit stops at.
        frame->mCode = 0x1000;
        frame->mTime = frame->mRunningTime = inPos / sr;
        outPos += so;
    }
    SynthFrame* frame = takeFrame(L, in.mWindowLen);
    // The remaining source is scaled by m onto the output. Continuing the example with m = 2 and
    // so = 512: outPos is 1536, so F = 232·2 + 1536 = 2000, which equals E·m.
    double const F = (E - inPos) * m + outPos;
    mFramePos = F;
    mFrameCentre = std::nearbyint(F) + half(L);
    SegInfo* seg = takeSegment(in);
    // The last segment ends at the input's last map time, which joins it to the source timeline.
    fillSegment(seg, outPos, F, inPos / sr, in.mMapTimes.back());
    int const code = in.mCode & 0x1f00;
    bool const phaseOnly = (code == 0x400 || code == 0x800) && mChannelSync.bins() > 0;
    decodeFrame(*frame, mCurrentInput, std::llrint(mFramePos - (L - 1) / 2.0), phaseOnly, true, in.mHop);
    frame->mPastSamples = std::max<long long>(mOutPos - frame->mStartPos, 0);
}

// Return codes: 4 when insertion returns 4 or a 0x200 frame awaits the channel-sync decode; 1 when
// nothing is emitted yet; -1 when finished; 2 when the queue's front segment already ends within
// the limit; 0 otherwise.
int Module_Synthese::steadyState(bool newInput)
{
    DataFrame* in = mCurrentInput;
    long long limit = mFlushing ? kFar : -kFar;
    // While flushing, no frame is inserted; the queued segments are only drained.
    if (!mFlushing && (newInput || delaySearch().record().mPassDone)) {
        if (insert(in->mSilent, newInput) == 4)
            return 4;
        // A newest frame coded 0x200 stops this step before any emission while channel sync is on.
        if (mChannelSync.bins() > 0 && !mFrameQueue.empty() && mFrameQueue.back()->mCode == 0x200) {
            if (mChannel == mGlobals->channels - 1)
                newsyncMCPhaseDecode();
            return 4;
        }
    }
    if (!mFlushing)
        limit = emissionLimit();

    int count = 0;
    // n is the number of samples up to the last segment taken, or -1 when none was taken. count is
    // the number of segments to merge.
    int const n = takeSegments(limit, count);
    if (n >= mMaxWinLen)
        failOverlap("synthese:synwinoverflow", "synthese:synwinoverflow_unlock");
    if (n > 0)
        overlapAdd(n);
    DataFrame* out = mOutput;
    // With nothing to emit, the step ends the output only when flushing has emptied the segment
    // queue. Otherwise it returns 1 and waits.
    if (n < 0) {
        if (!(mFlushing && mSegQueue.empty()))
            return 1;
        out->mTime = out->mRunningTime = 0;
        out->mStretch.clear();
        out->mTranspMap.clear();
        out->mMapTimes.clear();
        out->mAuxD = {};
        out->mAuxI = {};
        out->resize(0, false);
        out->mEndOfData = true;
        return -1;
    }
    // The fade-out is set before the first block of the flush: set after it,
    // it would find that block had taken every queued segment and never start.
    if (mFlushing && mOverlapAdder.fadingIn() && !mSegQueue.empty())
        mOverlapAdder.startFadeOut(static_cast<float>(-1.01 / (std::nearbyint(mSegQueue.back()->mEnd) - mOutPos)));
    writeSamples(n);
    mOutPos += n;
    // mergeTimeMap pops the segments taken, so it must run after the fade-out has read the queue's
    // back.
    mergeTimeMap(count, n);
    // Returns 2 when the front segment left over already ends within the limit, so another block
    // could be emitted now.
    if (!out->mEndOfData && !mSegQueue.empty() && std::nearbyint(mSegQueue.front()->mEnd) <= limit)
        return 2;
    return out->mEndOfData ? -1 : 0;
}

// Scans from the newest frame for the newest silent placeholder or unused frame. The limit is its
// start, shifted by the difference between its half window and the largest half window, minus one.
// For example, start 4096, window 1024 and maximum 2048 give 4096 - 512 - 1 = 3583. When no frame
// qualifies, the limit is -kFar.
long long Module_Synthese::emissionLimit() const
{
    for (auto it = mFrameQueue.items.rbegin(); it != mFrameQueue.items.rend(); ++it) {
        SynthFrame const* frame = *it;
        if (frame->mCode == 0x1000 || !frame->mUse)
            return frame->mStartPos +
                   static_cast<long long>(std::trunc((frame->mWinSize - 1) / 2.0 - (mMaxWinLen - 1) / 2.0)) - 1;
    }
    return -kFar;
}

// Takes consecutive segments from the front while their map times join up, their mSmallBackStep
// equals the first's, and each ends within the limit unless flushing. It also stops after
// mTimeMapCapacity segments, or once a segment lies more than H samples past mOutPos.
int Module_Synthese::takeSegments(long long limit, int& count) const
{
    // H is about half the largest window. For example, mMaxWinLen = 2048 gives trunc(1024.5) =
    // 1024.
    double const H = std::trunc((mMaxWinLen - 1) * 0.5 + 1.0);
    int n = -1;
    int changes = 0;
    SegInfo const* first = nullptr;
    SegInfo const* previous = nullptr;
    count = 0;
    for (SegInfo const* seg : mSegQueue) {
        if (count >= mTimeMapCapacity)
            break;
        FrameHeaderBase const& h = seg->mHeader;
        if (previous) {
            auto const& before = previous->mHeader.mMapTimes;
            if (!before.empty() && !h.mMapTimes.empty() && h.mMapTimes[0] != before[before.size() - 1])
                break;
            if (h.mSmallBackStep != first->mHeader.mSmallBackStep)
                break;
        }
        // Compared in double: single precision cuts blocks at wrong places past 2^24 samples.
        double const end = std::nearbyint(seg->mEnd);
        if (!mFlushing && end > static_cast<double>(limit))
            break;
        double e = end - static_cast<double>(mOutPos);
        // While flushing, a segment ending before mOutPos yields 0 samples instead of a negative
        // count.
        if (mFlushing)
            e = std::max(e, 0.0);
        bool const change = previous && !sameFactor(previous->mFactor, seg->mFactor);
        // The first segment is always taken, even beyond H; run rejects n >= mMaxWinLen. A third
        // factor change stops the block, so it holds at most three runs of factors, which is what
        // mergeTimeMap can store.
        if (previous && (e > H || (change && changes == 2)))
            break;
        changes += change ? 1 : 0;
        // For example, with mOutPos 1000 and a segment end of 1511.6, nearbyint gives 1512, so n =
        // 512.
        n = static_cast<int>(e);
        if (!first)
            first = seg;
        previous = seg;
        ++count;
    }
    return n;
}

void Module_Synthese::overlapAdd(int n) { mOverlapAdder.add(mFrameQueue, mOutPos, n); }

void Module_Synthese::writeSamples(int n)
{
    DataFrame* out = mOutput;
    out->mSampleRate = mSampleRate;
    out->resize(n, false);
    // A false return from write is reported through failOverlap as the no-overlap error.
    if (!mOverlapAdder.write(out->mBD.data(), n))
        failOverlap("synthese:nosynwinoverlap", "synthese:nosynwinoverlap_unlocked");
}

// Always throws: an InternalError when the hop is unlocked, a ParameterError otherwise.
void Module_Synthese::failOverlap(char const* lockedKey, char const* unlockedKey) const
{
    if (mHopUnlocked)
        throw qvx_2_99_94::InternalError("<<Module_Synthese::run()>>\n", LookupMessage(unlockedKey), -1);
    throw qvx_2_99_94::ParameterError("<<Module_Synthese::run()>>\n", LookupMessage(lockedKey), -1);
}

// Always throws, with the output's map times and factor lists listed in the message.
void Module_Synthese::failFactorCapacity(DataFrame const& out) const
{
    std::string text = "out->fhead.mvNumOriToVSegFactors capacity exceeded\nQVX_ORI_TO_VSEC_CAPACITY 3\n";
    text += "numOriToVSegDiffs " + std::to_string(out.mAuxD.size()) + "\n";
    auto list = [&text](char const* name, auto const& v) {
        text += name;
        for (int i = 0; i < v.size(); ++i)
            text += " " + std::to_string(v[i]);
        text += "\n";
    };
    list("out->fhead.origTimes", out.mMapTimes);
    list("out->fhead.mvOriToVSegFactors", out.mAuxD);
    list("out->fhead.mvNumOriToVSegFactors", out.mAuxI);
    throw qvx_2_99_94::InternalError("synthese::run::", text, -1);
}

// The first segment's header is copied whole into the output. Later segments advance the time, sum
// the hops and append their intervals. Factors are run-length coded in mAuxD/mAuxI, with at most
// three runs. For example, factors 1, 1 and 0.5 give mAuxD {1, 0.5} and mAuxI {2, 1}. Each segment
// is popped as it is merged.
void Module_Synthese::mergeTimeMap(int count, int n)
{
    DataFrame& out = *mOutput;
    for (int taken = 0; taken < count; ++taken) {
        SegInfo const* seg = mSegQueue.front();
        FrameHeaderBase const& h = seg->mHeader;
        if (taken == 0) {
            static_cast<FrameHeaderBase&>(out) = h;
            out.mAuxD.resize(1);
            out.mAuxD[0] = seg->mFactor;
            out.mAuxI.resize(1);
            out.mAuxI[0] = 1;
        } else {
            out.mTime = h.mTime;
            out.mRunningTime = h.mRunningTime;
            out.mHop += h.mHop;
            out.mHop2 += h.mHop2;
            int const size = out.mAuxD.size();
            if (size > 0 && sameFactor(out.mAuxD[size - 1], seg->mFactor)) {
                ++out.mAuxI[size - 1];
            } else if (size < 3) {
                out.mAuxD.resize(size + 1);
                out.mAuxD[size] = seg->mFactor;
                out.mAuxI.resize(size + 1);
                out.mAuxI[size] = 1;
            } else {
                failFactorCapacity(out);
            }
            // A dilation jump becomes an interval of zero source length.
            int const intervals = std::min({h.mStretch.size(), h.mMapTimes.size() - 1, h.mTranspMap.size() - 1});
            for (int i = 0; i < intervals; ++i) {
                out.mStretch.push_back(h.mStretch[i]);
                double const d = h.mTranspMap[i];
                bool const joined = !out.mTranspMap.empty() &&
                                    std::fabs(out.mTranspMap.back() - d) <= std::fabs(d) * kFactorTolerance;
                if (!joined) {
                    out.mTranspMap.push_back(d);
                    out.mMapTimes.push_back(h.mMapTimes[i]);
                    out.mStretch.push_back(h.mStretch[i]);
                }
                out.mTranspMap.push_back(h.mTranspMap[i + 1]);
                out.mMapTimes.push_back(h.mMapTimes[i + 1]);
            }
            // The latest segment's parameters replace the earlier ones.
            out.mRtParams = h.mRtParams;
            out.mFlagB = h.mFlagB;
        }
        mSegQueue.pop_front();
    }
    // mWindowLen carries the number of samples emitted in this block.
    out.mWindowLen = n;
}
