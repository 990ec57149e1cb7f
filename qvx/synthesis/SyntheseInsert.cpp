// The intake of every frame after the first: where its window is centred on
// the output axis, which output segments its time map covers, whether it is
// synthesised, decoded for its phases only or dropped, and its decoding.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "framework/DataFrameAna.h"
#include "framework/Globals.h"
#include "framework/Module_Canal.h"
#include "grelm/LangMessages.h"
#include "grelm/Phase.h"
#include "grelm/VectorRange.h"
#include "grelm/QVXError.h"
#include "synthesis/Module_Synthese.h"

namespace {

// The half-sample offset of a window's centre: 0.5 for an even length (1024 gives 0.5), 0 for an
// odd one.
double half(int L) { return ((L + 1) % 2) / 2.0; }

void setPair(grelm::Container::GrelmVectorDC<double>& v, double a, double b)
{
    v.resize(2);
    v[0] = a;
    v[1] = b;
}

} // namespace

// Returns 4 after a shape-master record pass and 0 for every other frame, dropped ones included.
// The first argument is unused.
int Module_Synthese::insert(bool, bool process)
{
    DataFrame* in = mCurrentInput;
    if (in->mMapTimes.empty() || in->mTranspMap.empty())
        throw qvx_2_99_94::InternalError("<<Module_Synthese::insert()>>\nEmpty time vector\n", -1);
    if (mSynTransform && process) {
        if (in->mFrameKind != 1 && in->mFrameKind != 3) {
            std::string text;
            CreateMessageString(text,
                                "Module_Synthese::insert:: error synthesizer processing requested but input frame "
                                "tag %d cannot be cast to DataFrameAna \n",
                                in->mFrameKind);
            throw qvx_2_99_94::InternalError(mMessage, text, in->mFrameKind);
        }
        sfpProcessPeaks(static_cast<DataFrameAna*>(in));
    }
    double const pc = getMeanPC(in->mMapTimes, in->mStretch);
    if (!in->mHasExt)
        in->throwError("Module_Synthese::insert", "cannot retrieve extended header info\n");
    int const win = in->mWindowSize;
    bool const freqDomain = frequencyDomain(*in);
    double const dil = freqDomain ? 0.0 : Module_Canal::getMeanDilate(*in, mSampleRate);
    double const meanRatio = freqDomain ? pc : dil * pc;
    double const dT = in->mRunningTime - mLastInTime;
    // X is the output span in samples covered by the elapsed input time, and Y is the advance of
    // the frame position. For example, dT 0.01 s at 44100 Hz with pc 1.5 gives X = 661.5.
    double const X = std::fabs(dT * mSampleRate * pc);
    double const Y = in->mHop * pc;
    int const prevWin = mFrameQueue.empty() ? win : mFrameQueue.back()->mWinSize;
    // delta is the distance between the rounded centres of this frame and the queued one. Position
    // 1000.3, Y 256 and two windows of 1024 give (1256 + 0.5) - (1000 + 0.5) = 256.
    double const delta = (std::nearbyint(mFramePos + Y) + half(win)) - (std::nearbyint(mFramePos) + half(prevWin));
    // code keeps only the bits 0x1f00, while sinCoded below compares the whole code.
    int const code = in->mCode & 0x1f00;
    bool const transientFrame = code == 0x800 && !in->mBinMask.empty();
    bool const sinCoded = in->mCode == 0x400 || in->mCode == 0x800;

    if (mShapeInv != 0 && sinCoded && mChannelSync.bins() > 0) {
        // With channels synchronised, every channel starts its record before
        // any decodes: only the shape master searches, and publishes.
        if (process) {
            long long const outPos = std::llrint(std::nearbyint(mFramePos + Y) + half(win) - (win - 1) / 2.0);
            getShapeInvDelay(getWindowIndex(win), delta, transientFrame, outPos, pc, in->mExtFlag);
            if (in->mExtFlag)
                mGlobals->shapeInvState = delaySearch().record();
            delaySearch().record().clearFlags();
            delaySearch().record().mPassDone = true;
            // The record pass returns before any segment is added and before mFramePos or
            // mLastInTime moves.
            return 4;
        }
        delaySearch().record().mPassDone = false;
    }

    // Segments are added before mFramePos advances, so they start at the previous position.
    if (X > 0)
        addSegments(*in, freqDomain, dil, pc, dT, X);

    mLastInTime = in->mRunningTime;
    double const newPos = mFramePos + Y;
    mFramePos = newPos;
    double const centre = std::nearbyint(newPos) + half(win);
    double const gap = centre - mFrameCentre;

    double const skip = mGlobals->osControl.synSkip;
    // The frame is synthesised when the hop is locked, when it is transient, when the gap since
    // the last synthesised centre is at least win / synSkip (1024 and 4 give 256), or when it lies
    // within a quarter window of the last transient.
    bool use = !mHopUnlocked || transientFrame || gap >= win / skip || newPos - mLastInPos <= win / 4.0;
    // Unused frames coded 0x100 or 0x200 are dropped, although the position and input time have
    // already moved.
    if (!use && (code == 0x100 || code == 0x200))
        return 0;
    if (transientFrame)
        mLastInPos = newPos;
    if (in->mFlagB && in->mTime > in->mMapTimes[in->mMapTimes.size() - 1])
        return 0;
    if (use)
        mFrameCentre = centre;
    long long const startPos = std::llrint(centre - (win - 1) / 2.0);
    // Successive windows must overlap. The error is internal when the hop is unlocked and a
    // parameter error otherwise.
    if (!(win > delta)) {
        std::string& text = mMessage;
        if (mHopUnlocked) {
            CreateMessageString(text, LookupMessage("synthese-util:nosynwinoverlap_unlocked"), delta, win);
            throw qvx_2_99_94::InternalError("<<Module_Synthese::insert()>>\n", text, -1);
        }
        CreateMessageString(text, LookupMessage("synthese-util:nosynwinoverlap"), delta, win);
        throw qvx_2_99_94::ParameterError(text, -1);
    }

    SynthFrame* frame = takeFrame(win, in->mWindowLen);
    frame->mStartPos = -4611686018427387904LL;
    frame->mTimeRatio = meanRatio;

    // A frame with a VUF restarts the randomizer from the last sinusoidal phases and keeps this
    // gap.
    if (in->mVuf >= 0) {
        mRandomizer.startFrom(mvLastSinPhase);
        mLastVufGap = gap;
    }
    double hop = delta;
    if (in->mCode == 0x800 && mShapeInv != 0)
        hop = prepareShapeInvariant(frame->mWinIndex, delta, transientFrame, startPos, pc);
    if (mShapeInvariance.altAnaPhase().empty()) {
        decodeFrame(*frame, in, startPos, sinCoded && mChannelSync.bins() > 0, use, hop);
        // A frame that is not synthesised still updates the last sinusoidal phases.
        if (!use)
            updateLastSinPhase();
    } else {
        decodeTwoCandidates(*frame, startPos, use, hop, sinCoded);
    }
    return 0;
}

void Module_Synthese::decodeTwoCandidates(SynthFrame& frame, long long startPos, bool use, double hop,
                                          bool sinCoded)
{
    DataFrame* in = mCurrentInput;
    if (!in->mHasExt)
        in->throwError("Module_Synthese::getLastSinBin", "cannot retrieve extended header info\n");
    int const L = getLastSinBin(*in);
    decodeFrame(frame, in, startPos, true, use, hop);
    FloatVector& altAnaPhase = mShapeInvariance.altAnaPhase();
    // The last sinusoidal phases and the alternative phases trade places around the second
    // decoding, which uses the alternative delay, and are traded back before blending.
    mvLastSinPhase.swap(altAnaPhase);
    decodeFrame(frame, in, startPos, true, use, delaySearch().record().mAltDelay);
    mvLastSinPhase.swap(altAnaPhase);
    // The blend covers bins up to the last sinusoidal bin, and no more than either vector holds.
    int const n = std::min({L + 1, mvLastSinPhase.size(), altAnaPhase.size()});
    grelm::Container::VectorRange<float> primary(mvLastSinPhase.data(), n);
    grelm::Container::VectorRange<float> const second(altAnaPhase.data(), n);
    interpolPhaseVectors(primary, second, delaySearch().record().mAltWeight);

    SynthDecodeContext ctx = decodeContext();
    // With synchronised channels only the preparation runs here; the frame is completed when the
    // group is aligned.
    if (mChannelSync.bins() > 0 && sinCoded) {
        frame.prepareInterChannelPS(ctx, *in, mvLastSinPhase);
        grelm::sig_proc::wrapPhase(mvLastSinPhase);
        return;
    }
    frame.syncPhasesInFrame(ctx, *in, mvLastSinPhase, true, false);
    if (!use) {
        updateLastSinPhase();
        return;
    }
    // The blended phases become the frame's own for one amplitude/phase decoding.
    in->mPha = mvLastSinPhase;
    int const code = in->mCode;
    // The code is 0x200 for this single decoding, so the frame is decoded as amplitude/phase; the
    // original code is restored afterwards.
    in->mCode = 0x200;
    decodeFrame(frame, in, startPos, false, true, 0.0);
    in->mCode = code;
}

void Module_Synthese::addSegments(DataFrame const& in, bool freqDomain, double dil, double pc, double dT, double X)
{
    auto const& t = in.mMapTimes;
    // A zero span gives one unscaled segment. Three or more map points give one segment per
    // interval. Two points give one segment scaled by dT / span, or subdivided parts when mSynSub
    // is positive.
    double const span = t[t.size() - 1] - t[0];
    // A one-point time map spans no source time: one record for the whole frame, nothing scaled.
    if (span == 0.0)
        addWholeSegment(in, freqDomain, X, 1.0);
    else if (t.size() >= 3)
        addMapSegments(in, freqDomain, dT);
    else if (mSynSub <= 0)
        addWholeSegment(in, freqDomain, X, dT / span);
    else
        addSubdividedSegments(in, freqDomain, dil, pc, dT);
    // The last segment ends at mFramePos + X, so the segments cover exactly X. Only that last
    // segment carries the frame's mFlagB.
    if (!mSegQueue.empty()) {
        SegInfo* last = mSegQueue.back();
        last->mEnd = mFramePos + X;
        last->mHeader.mFlagB = in.mFlagB;
    }
}

void Module_Synthese::addWholeSegment(DataFrame const& in, bool freqDomain, double X, double factor)
{
    SegInfo* seg = takeSegment(in);
    seg->mStart = mFramePos;
    seg->mEnd = mFramePos + X;
    seg->mFactor = factor;
    // In the frequency domain the segment's transposition map is set to all ones.
    if (freqDomain)
        for (double& x : seg->mHeader.mTranspMap)
            x = 1.0;
}

void Module_Synthese::addMapSegments(DataFrame const& in, bool freqDomain, double dT)
{
    auto const& t = in.mMapTimes;
    auto const& d = in.mTranspMap;
    auto const& ratio = in.mStretch;
    int const n = t.size();
    double const t0 = t[0];
    double const tl = t[n - 1];
    double const span = tl - t0;
    double const sr = mSampleRate;
    double cursor = mFramePos;
    // Zero-length intervals are skipped. Each segment's length is its share of the span times dT,
    // the rate and that interval's stretch. Times {0, 0.5, 1}, dT 0.01 s, 44100 Hz and stretches
    // {1, 2} give 220.5 and 441 samples. mStretch needs at least n - 1 values.
    for (int k = 0; k + 1 < n; ++k) {
        if (t[k] == t[k + 1])
            continue;
        double const part = (t[k + 1] - t[k]) / span;
        SegInfo* seg = takeSegment(in);
        FrameHeaderBase& h = seg->mHeader;
        seg->mStart = cursor;
        seg->mEnd = cursor + part * dT * sr * ratio[k];
        seg->mFactor = dT / span;
        h.mWindowLen = -1;
        h.mTransposition = -1.0;
        h.mHop *= part;
        h.mHop2 *= part;
        h.mStretch.resize(1);
        h.mStretch[0] = ratio[k];
        h.mStretch.setText(false);
        // The running time is placed between the previous input time and this frame's by where the
        // interval ends, so it equals the frame's own at the last interval.
        h.mRunningTime = ((t[k + 1] - t0) * in.mRunningTime + (tl - t[k + 1]) * mLastInTime) / span;
        h.mTime = in.mTime + (t[k + 1] - tl) / span * (in.mHop2 / sr);
        setPair(h.mMapTimes, t[k], t[k + 1]);
        if (freqDomain) {
            setPair(h.mTranspMap, 1.0, 1.0);
            h.mTranspMap.setColumn(false);
            h.mTranspMap.setText(false);
        } else {
            setPair(h.mTranspMap, d[k], d[k + 1]);
        }
        h.mFlagB = false;
        cursor = seg->mEnd;
    }
}

void Module_Synthese::addSubdividedSegments(DataFrame const& in, bool freqDomain, double dil, double pc, double dT)
{
    auto const& t = in.mMapTimes;
    auto const& d = in.mTranspMap;
    double const t0 = t[0];
    double const tl = t[t.size() - 1];
    double const span = tl - t0;
    double const sr = mSampleRate;
    int const S = mSynSub;
    int M = 1;
    if (S > 1) {
        double const q = span * pc * S * mGlobals->osControl.anaOversampling * sr / in.mWindowSize;
        // M is one more than the span measured in oversampled analysis windows, limited to the
        // range 1 to mSynSub. Span 0.01 s, pc 1, mSynSub 4, oversampling 4, 44100 Hz and window
        // 1024 give q of about 6.9, so M = 4.
        M = std::min(S, std::max(1, static_cast<int>(std::floor(q)) + 1));
    }
    double const dl = d[d.size() - 1];
    double cursor = mFramePos;
    for (int p = 0; p < M; ++p) {
        double const a = double(M - 1 - p) / M;
        double const b = double(p + 1) / M;
        double const c = double(M - p) / M;
        double const e = double(p) / M;
        SegInfo* seg = takeSegment(in);
        FrameHeaderBase& h = seg->mHeader;
        seg->mFactor = dT / span;
        h.mWindowLen = -1;
        h.mTransposition = -1.0;
        h.mHop /= M;
        h.mHop2 /= M;
        h.mRunningTime = b * in.mRunningTime + a * mLastInTime;
        h.mTime = in.mTime - (in.mHop2 / sr) * a;
        // Part p covers the fraction [p/M, (p+1)/M] of the map: c and e weight its start, a and b
        // its end.
        setPair(h.mMapTimes, c * t0 + e * tl, a * t0 + b * tl);
        h.mMapTimes.setColumn(false);
        h.mMapTimes.setText(false);
        if (freqDomain) {
            setPair(h.mTranspMap, 1.0, 1.0);
        } else {
            setPair(h.mTranspMap, c * d[0] + e * dl, a * d[0] + b * dl);
            // In the time domain the stretch is scaled by the dilation times the part's mean
            // transposition.
            double const scale = dil * (h.mTranspMap[0] + h.mTranspMap[1]) / 2;
            for (double& r : h.mStretch)
                r *= scale;
        }
        h.mFlagB = false;
        seg->mStart = cursor;
        // Segments follow each other from the current position, each one stretch[0] times the rate
        // times dT / M long; mStretch must not be empty.
        seg->mEnd = cursor + h.mStretch[0] * sr * dT / M;
        cursor = seg->mEnd;
    }
}

void Module_Synthese::print_queue() const
{
    int i = 0;
    // Writes each queued frame's code, use flag, time and sample span to stderr.
    for (SynthFrame const* f : mFrameQueue)
        std::fprintf(stderr, "queu %d code %x use %d insegtime %f startpos %lld endpos %lld winsize %d\n", i++,
                     f->mCode, f->mUse ? 1 : 0, f->mTime, f->mStartPos, f->mStartPos + f->mWinSize, f->mWinSize);
}
