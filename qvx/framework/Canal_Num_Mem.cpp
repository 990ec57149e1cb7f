/*
 * Feeds analysis frames to the graph from an in-memory ring of interleaved samples kept per track
 * in `Globals`, rather than from a file. The constructor copies the channel parameters, builds the
 * output connection and an optional clock, and then calls `reset()`. `reset()` places the first
 * window and, on channel 0, sizes the ring. Each call of `run()` handles end of input, fills the
 * output frame from the ring or with zeros, and attaches stretch, transposition, F0 and timing
 * values. It then calls `get_depl` for the next hop. Channel 0 owns the ring's write index and
 * wrap count. The last channel publishes in `requiredFrames` how many frames the ring must receive
 * before the next frame.
 */
#include "framework/Canal_Num_Mem.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <new>

#include "framework/Connexion.h"
#include "framework/Globals.h"
#include "framework/InputChannelSetup.h"
#include "framework/ModulationState.h"
#include "framework/Module_Horloge.h"
#include "framework/ParametresCanal.h"
#include "grelm/LangMessages.h"
#include "grelm/MBPF.h"
#include "grelm/QVXError.h"

namespace {

// This is the machine epsilon of `double` (`DBL_EPSILON`). It serves as a relative tolerance when
// deciding whether a time lies on a breakpoint.
constexpr double kEps = 2.220446049250313e-16;

// The two containers may hold different element types. Resizing first keeps the copy within `dst`.
template <class Dst, class Src>
void copyValues(Dst& dst, Src const& src)
{
    dst.resize(src.size());
    std::copy(src.begin(), src.end(), dst.begin());
}

// Makes a two-value start/end pair with no change across the segment, as used on the first step.
void setPair(Module_Canal::Vector& v, double x)
{
    v.resize(2);
    v[0] = x;
    v[1] = x;
}

} // namespace

// Locking parameter changes is implemented only in the automatic-step branch of `get_depl`. The
// constructor therefore rejects it together with a fixed step.
Canal_Num_Mem::Canal_Num_Mem(Globals* g, ParametresCanal* p, int channel, int track) : Module_Canal(g, channel, track)
{
    mAutoStep = p->defaultShift;
    mSyncParamChanges = p->phaseSyncChannels;
    if (!mAutoStep && mSyncParamChanges)
        throw qvx_2_99_94::ParameterError(
            "Canal_Num_Mem::Canal_Num_Mem",
            "Parameter change locking '-sync_pc' cannot be combined with a fixed analysis step '-I'", -1);

    // Allows `run()` to deliver one frame after the map position passes the end of the input,
    // before it reports end of data.
    mOneMoreFrame = true;
    mCentred = p->framingFlag;
    mOneChannel = p->channelChosen;
    mKeepMulti = p->channelKeep;
    mStartAtWindow = p->positionInput;
    mSubSegments = p->parallelOverlap;
    mChannelList = p->inputModules;
    if (mChannelList)
        mChannelList->push_back(this);
    // A channel keeps its own index unless one channel is chosen without keeping the others; then
    // the chosen index is used. A channel is passive when one channel is chosen and this is not
    // it. `readRing` then reads it with a lag.
    mSelectedChannel = static_cast<std::int16_t>((!mOneChannel || mKeepMulti) ? channel : p->channelIndex);
    mPassive = mOneChannel && mSelectedChannel != p->channelIndex;
    // The track given by the caller must match the parameters' input index, or the run stops.
    if (p->inputIndex != track)
        MessageDie("bug in Canal_Num_Mem::Canal_Num_Mem track numbers track %d mTrack %d params->mTrack %d does not "
                   "match\n",
                   track, mTrack, p->inputIndex);

    mFirstStep = true;
    mAtBreakPoint = false;
    mStartCentred = p->uFlag;
    mSampleRate = p->rParam;
    mTotalLength = kUndetermined;
    double const sr = mSampleRate;

    if (p->windowSamples > 0)
        g->breakPointDesc.initBP(mWinType, p->windowSamples / sr);
    g->initWindows(track, sr);

    // A step in seconds overrides the step in samples. For example, 0.01 s at 44100 Hz gives 441.
    if (p->shiftSec > 0)
        p->shiftSamples = p->shiftSec * sr;
    mFixedStep = p->shiftSamples;
    // With a fixed step, the oversampling is the maximum window over the step, for example 4096 /
    // 1024 = 4.
    if (!mAutoStep)
        g->osControl.anaOversampling = g->maxWindowSize[track] / mFixedStep;

    if (mCentred) {
        // `M` is the larger of the maximum window in seconds (rounded to samples) and in samples.
        // Track 1 uses analyser 1, and every other track uses analyser 0.
        int const M = std::max(static_cast<int>(std::nearbyint(p->maxWindowSec * sr)), p->maxWindowSamples);
        fitFftSizeToWindow(g->analyseur[track == 1 ? 1 : 0], M, mWinLength);
    }

    setDefaultOutputFile(*g, *p, mOneChannel);

    // `mVufFile` points into the parameter string's buffer. It stays valid only while that string
    // lives unchanged.
    if (!p->vufText.empty())
        mVufFile = p->vufText.c_str();
    if (mVufFile)
        readVufFile(*g, *mVufBpf, mVufFile, mChannel);
    if (!p->f0File.empty())
        mF0File = p->f0File.c_str();

    // The end of the input is undetermined until `run()` sees the input end. Channel 0 publishes
    // these bounds to the globals.
    mStartTime = 0;
    mStartSample = 0;
    mEndSample = kUndetermined;
    mEndTime = kUndeterminedTime;
    if (mChannel == 0) {
        g->inputBoundsChannel = this;
        g->inputStartTime = mStartTime;
        g->inputEndTime = mEndTime;
    }

    mSampleFormat = 0;
    mBytesPerSample = 4;
    mNumChannels = g->channels;
    mEffLength = kUndetermined;
    mName = "module icanal num-mem";

    mOutput = new_connexion(g->maxWindowSize[track], 4096, true, DataFrame::Allocator());
    g->reserveHeader(*mOutput);
    mOutput->mWriter = this;
    mOutput->mSampleRate = sr;
    mOutput->mSilent = false;
    mKind = MODULE_MALE;
    mConnected = 1;
    if (mChannel == 0)
        g->memoryInput[track] = true;

    // A clock is made only on track 0 and only when `tParam` is non-zero. In keep-multi mode every
    // non-passive channel makes one; otherwise only the last channel does.
    if (p->tParam != 0 && track == 0 &&
        ((mKeepMulti && !mPassive) || (!mKeepMulti && mChannel == g->channels - 1)))
        mClock = new_horloge(mStartTime, static_cast<double>(mEffLength) / sr, 0, p->tParam);

    // The qualified call names this class's `reset` explicitly, as is required while the object is
    // still under construction.
    Canal_Num_Mem::reset();
}

// The message key depends on whether this is the first input. An allocation failure during
// construction is turned into a `MessageDie` rather than propagated.
Canal_Num_Mem* new_canal_num_mem(Globals* globals, ParametresCanal* params, int channel, int track)
{
    if (params->channelType != "num-mem")
        MessageDie("%s", LookupMessage(params->inputIndex == 0 ? "qvx:badchantype1" : "qvx:badchantype2"));
    try {
        return new Canal_Num_Mem(globals, params, channel, track);
    } catch (std::bad_alloc const& e) {
        MessageDie(LookupMessage("general:bad_alloc"), "new_canal_num_mem", e.what());
    }
}

// A null module, or one that does not match the channel type, stops the run instead of being
// deleted.
void delete_canal_num_mem(Module* m)
{
    Module* const channel = m ? m->matchesType(Module_Canal::mCanalID) : nullptr;
    if (!channel)
        MessageDie(LookupMessage("general:dynamiccast"), "delete_canal_num_mem", "This");
    delete channel;
}

// An input channel takes no frame from upstream, so connecting yields nothing.
DataFrame* Canal_Num_Mem::connect(DataFrame*)
{
    return nullptr;
}

// A windowed read position is the window centre, and an unwindowed one is the end of the chunk.
// For example, `mReadPos` 1023.5 with `L` 2048 gives (1023.5 − 2047/2) = 0.
std::int64_t Canal_Num_Mem::firstSample() const
{
    double const first = isWindowed() ? mReadPos - (mWinLength - 1) / 2.0 : mReadPos - mWinLength;
    return static_cast<std::int64_t>(std::nearbyint(first));
}

// Returns -1 while the end is unknown. Otherwise it returns the samples of the window before the
// end, clamped to 0 … L. For example, end 1500 with first 1000 and L 1024 gives 500.
int Canal_Num_Mem::fillCount() const
{
    if (mEndSample == kUndetermined)
        return -1;
    return static_cast<int>(std::clamp<std::int64_t>(mEndSample - firstSample(), 0, mWinLength));
}

// Returns the channel to its first frame. The order matters: the window length is set before the
// positions are derived from it, and the positions are set before the ring requirement and the
// first `get_depl`.
void Canal_Num_Mem::reset()
{
    mFirstStep = true;
    mOneMoreFrame = true;
    int const W = getWindowLength(mStartTime);
    mGlobals->inputPosition = 0;
    mGlobals->inputSampleRate = mSampleRate;
    mEndSample = kUndetermined;
    mEndTime = kUndeterminedTime;
    int const w = isWindowed() ? W : 0;
    mWinLength = w;

    double const S = static_cast<double>(mStartSample);
    // Three placements of the start are possible: centred on the start sample, the rounded start
    // for a passive channel, or with the whole window after the start. In the last case, a
    // windowed start of 0 with w 1024 gives read position 511.5 and map position 511. With w 1025
    // both are 512.
    if (!mStartAtWindow && mStartCentred && mCentred) {
        mMapPos = S;
        mReadPos = centreRound(S);
    } else if (!mStartAtWindow && mPassive) {
        mMapPos = S;
        mReadPos = std::nearbyint(S);
    } else {
        mReadPos = isWindowed() ? S + (w - 1) / 2.0 : S + w;
        mMapPos = isWindowed() && w % 2 == 0 ? mReadPos - 0.5 : mReadPos;
    }
    if (mModulation)
        mModulation->restart();

    // The ring holds `mNumChannels × W` floats, with frames interleaved by channel. Only channel 0
    // resets it, so the other channels share it.
    if (mChannel == 0) {
        mGlobals->inputRing[mTrack].resize(static_cast<std::size_t>(mNumChannels) * W);
        mGlobals->inputWritePos[mTrack] = 0;
        // Positions in the ring count from here.
        mGlobals->inputWraps[mTrack] = 0;
        std::int64_t const first = firstSample();
        // A window that starts at or after the start needs all of its samples; a chunk none yet.
        if (first < 0 || isWindowed())
            mGlobals->requiredFrames[mTrack] = static_cast<int>(first + W);
        else
            mGlobals->requiredFrames[mTrack] = 0;
    }
    // `INT_MAX` serves as the "no count yet" value. `run()` uses it again for a silent empty
    // frame.
    mLastCount = 0x7fffffff;
    // With `mFirstStep` set, this samples the start values and leaves the hop at 0.
    double d = 0;
    get_depl(d);
    updatePosAndDis(d, mHop);
    mOutput->mEndOfData = false;
}

// After the input ends, writes zero frames for everything still required. The write index and wrap
// count advance exactly as for real samples, so the remaining windows read silence. The count is
// computed in 64 bits so that frames × channels cannot overflow `int`. An empty ring is left
// alone.
void Canal_Num_Mem::padRing()
{
    std::vector<float>& ring = mGlobals->inputRing[mTrack];
    int const size = static_cast<int>(ring.size());
    if (size == 0)
        return;
    int& index = mGlobals->inputWritePos[mTrack];
    for (std::int64_t n = std::int64_t{mGlobals->requiredFrames[mTrack]} * mNumChannels; n > 0; --n) {
        ring[static_cast<std::size_t>(index)] = 0.0f;
        if (++index >= size) {
            index -= size;
            ++mGlobals->inputWraps[mTrack];
        }
    }
}

// Copies this channel's `L` samples out of the interleaved ring, oldest first, ending `lag` frames
// before the write position. It returns true when every copied sample is 0.
bool Canal_Num_Mem::readRing()
{
    DataFrame& F = *mOutput;
    int const L = mWinLength;
    if (L > F.mBD.size())
        F.resize(L, true);
    float* out = F.mBD.data();
    std::vector<float> const& ring = mGlobals->inputRing[mTrack];
    int const nc = mNumChannels;
    int const frames = nc > 0 ? static_cast<int>(ring.size()) / nc : 0;
    int const next = frames > 0 ? mGlobals->inputWritePos[mTrack] / nc : 0;
    // The ring ends where the windows of the processed channel end; a chunk
    // passed through ends at the centre of those windows, further back.
    int lag = 0;
    // A passive channel reads back to its own read position. The lag is the total frames written
    // minus the rounded read position, clamped to 0 … frames. For example, 2 wraps of 1024 frames
    // plus 100 gives 2148 written; a read position of 2000 then gives a lag of 148.
    if (mPassive) {
        std::int64_t const written = std::int64_t{mGlobals->inputWraps[mTrack]} * frames + next;
        lag = static_cast<int>(std::clamp<std::int64_t>(written - static_cast<std::int64_t>(std::nearbyint(mReadPos)),
                                                        0, frames));
    }
    // The frames the ring does not hold (any more) are missing and read as 0.
    int const missing = std::min(L, std::max(0, L + lag - frames));
    std::fill(out, out + missing, 0.0f);
    int const available = L - missing;
    // The double modulo keeps the start index non-negative. With next 100, lag 148 and 876 samples
    // available: (100 − 148 − 876) % 1024 = −924, and (−924 + 1024) % 1024 = 100. The read then
    // ends at frame 976.
    int pos = frames > 0 ? ((next - lag - available) % frames + frames) % frames : 0;
    bool silent = true;
    // The samples of one channel sit `nc` floats apart, starting at the channel's offset.
    float const* base = ring.data() + mChannel;
    for (int k = missing; k < L; ++k) {
        float const x = base[static_cast<std::size_t>(pos) * nc];
        out[k] = x;
        silent = silent && x == 0.0f;
        if (++pos == frames)
            pos = 0;
    }
    return silent;
}

// The first frame samples the functions at the map time itself. The second transposition factor is
// applied after the transposition mode, to both ends of the map.
void Canal_Num_Mem::setFirstFrameValues()
{
    DataFrame& F = *mOutput;
    double const t = mMapPos / mSampleRate;
    F.mStretch.resize(1);
    F.mStretch[0] = value(BP_DILATION, t, true);
    F.mTranspMap.resize(2);
    F.mTranspMap[0] = F.mTranspMap[1] = factor(BP_TRANSPOSITION, t, true);
    F.mUserData = mUserData;
    applyTranspositionMode(F.mStretch, F.mTranspMap);
    F.mTransposition = factor(BP_TRANSPOSITION_KE, t, true);
    double const second = factor(BP_TRANSPOSITION_NC, t, true);
    for (double& x : F.mTranspMap)
        x *= second;
}

// Later frames take the values that the previous `get_depl` computed for the segment. The
// transposition sent is the reciprocal of the mean dilation over it.
void Canal_Num_Mem::setSegmentValues()
{
    DataFrame& F = *mOutput;
    copyValues(F.mStretch, mStretch);
    copyValues(F.mTranspMap, mTransp);
    F.mTransposition = 1.0 / getMeanDilate(mTimes, mEnvTransp);
    F.mUserData = mUserData;
}

// Returns -1, with an empty end-of-data frame, once the input has ended and the one extra frame
// has been delivered. Otherwise it returns 0.
int Canal_Num_Mem::run(bool)
{
    DataFrame& F = *mOutput;
    Globals& H = *mGlobals;
    int const L = mWinLength;
    double const sr = mSampleRate;

    if (H.inputEnded) {
        if (mEndSample == kUndetermined) {
            // The frames still required were never written, so the input ends that many frames
            // before the window's end. For example, first 1000, L 1024 and 512 required give an
            // end of 1512. The end is set only once.
            std::int64_t const e = firstSample() + L - H.requiredFrames[mTrack];
            if (e != kUndetermined) {
                mEndSample = e;
                mEndTime = static_cast<double>(e) / sr;
            }
        }
        // Channel 0 pads the ring with zeros. When it is not also the last channel, the last
        // channel clears the requirement.
        if (mChannel == 0)
            padRing();
        else if (isLastChannel())
            H.requiredFrames[mTrack] = 0;
        if (static_cast<double>(mEndSample) < mMapPos) {
            if (!mOneMoreFrame) {
                F.mWindowLen = 0;
                F.mFillCount = 0;
                F.mSilent = true;
                F.mEndOfData = true;
                return -1;
            }
            mOneMoreFrame = false;
        }
    }

    F.mFillCount = fillCount();
    // Feeding silence zeroes the whole buffer without reading the ring. An empty window counts as
    // silent without a read.
    if (H.feedSilence[mTrack]) {
        std::fill(F.mBD.begin(), F.mBD.end(), 0.0f);
        F.mSilent = true;
    } else {
        F.mSilent = L <= 0 || readRing();
    }

    // An externally given position keeps the point before the last step, with the last
    // displacement rounded to half a sample. For example, read position 2000 and displacement
    // 256.3 give 1743.5; a new position of 3000 then gives a displacement of 1256.5.
    if (H.framePositionGiven[mTrack]) {
        double const a = mReadPos - std::nearbyint(2 * mLastDispl) / 2;
        mReadPos = H.framePosition;
        mLastDispl = mReadPos - a;
    }

    copyValues(F.mRtParams, H.rtParams);
    F.mExtData = H.envWarpArrays;
    F.mEndOfData = false;
    F.mTime = mReadPos / sr;
    F.mWindowLen = L;
    F.mWindowSize = L;
    if (L > 0)
        mLastCount = L;
    else if (F.mSilent)
        mLastCount = 0x7fffffff;

    if (mFirstStep)
        setFirstFrameValues();
    else
        setSegmentValues();
    // A constant F0 of 0 or more wins. Otherwise the F0 function is read through the channel's
    // slot, or slot 0, and only if that slot has breakpoints.
    if (mConstF0 >= 0) {
        F.mF0 = mConstF0;
    } else if (!mF0Bpf->mTimes.empty()) {
        int const slot = mChannel < mF0Bpf->mChannelMap.size() ? mF0Bpf->mChannelMap[mChannel] : 0;
        if (!mF0Bpf->mTimes[slot].empty())
            F.mF0 = mF0Bpf->getVal(slot, F.mTime);
    }
    F.mMapTimes.resize(mTimes.size());
    // The map times are converted to seconds and never exceed the end time.
    for (int i = 0; i < mTimes.size(); ++i)
        F.mMapTimes[i] = std::min(mTimes[i] / sr, mEndTime);
    if (mFirstStep) {
        // The first frame reports a hop of one eighth of the window, for example 128 for 1024.
        F.mHop = F.mHop2 = L * 0.125;
        F.mRunningTime = F.mMapTimes.back();
    } else {
        F.mHop = mHop;
        F.mHop2 = mLastDispl;
        F.mRunningTime = std::min(F.mRunningTime + mHop / sr, mEndTime);
    }
    // `L / -3` truncates toward zero, so with L 1024 a back step of −1 … −340 counts as small and
    // −341 does not.
    F.mSmallBackStep = F.mHop2 < 0 && F.mHop2 > L / -3;

    mFirstStep = false;
    // The next step is computed only after this frame is filled, so that the frame carries the
    // values of the segment just ended.
    double d = 0;
    get_depl(d);
    updatePosAndDis(d, mHop);
    // At most five user values are kept. They go out with the next frame.
    mUserData.resize(std::min(H.userDataCount, 5));
    for (int i = 0; i < mUserData.size(); ++i)
        mUserData[i] = H.userData[i];
    // The negated comparison also rejects a NaN displacement, which would otherwise pass into the
    // `int` conversion below.
    if (isLastChannel()) {
        // A dilation function near 0, or a frame position far from the last,
        // moves the read position past what a frame count can hold.
        if (!(std::fabs(mLastDispl) <= std::numeric_limits<int>::max()))
            grelm::GrelmError("input channel: the step to the next frame is out of range\n");
        H.requiredFrames[mTrack] = static_cast<int>(mLastDispl);
    }
    return 0;
}

// Sets `mHop`, and through `d` returns the distance from the read position to the rounded next map
// position. On the first step it only samples the start values and returns 0 for both.
int Canal_Num_Mem::get_depl(double& d)
{
    double const sr = mSampleRate;
    Globals& g = *mGlobals;
    if (mFirstStep) {
        double const t = mMapPos / sr;
        mStretch.resize(1);
        mStretch[0] = value(BP_DILATION, t);
        setPair(mTransp, factor(BP_TRANSPOSITION, t));
        setPair(mEnvTransp, factor(BP_TRANSPOSITION_KE, t));
        setPair(mTransp2, factor(BP_TRANSPOSITION_NC, t));
        if (mModulation && !mStartCentred) {
            dueRandomDraws();
            mModulation->adjustTransp(mStartTime, t, mStretch[0], mTransp[0], mTransp[1], mEnvTransp[0],
                                      mEnvTransp[1]);
        }
        applyTranspositionMode(mStretch, mTransp);
        for (int i = 0; i < 2; ++i)
            mTransp[i] *= mTransp2[i];
        mTimes.resize(2);
        mTimes[0] = mStartTime * sr;
        mTimes[1] = mStartCentred ? mStartTime * sr : mMapPos;
        if (mSyncParamChanges) {
            mNextBreakPoint = getNextBPFTime(t, true, isLastChannel());
            // A breakpoint counts as reached when it lies within a relative epsilon of the map
            // time.
            mAtBreakPoint = std::fabs(mNextBreakPoint - t) <= t * kEps;
        }
        d = 0;
        mHop = 0;
        return 0;
    }

    // `diff` is how far the rounded map position is from the read position. Beyond half a sample,
    // the segment's start time is moved back by that amount.
    double const q = mMapPos;
    double const diff = centreRound(q) - mReadPos;
    double const tq = q / sr;
    bool const moved = std::fabs(diff) > 0.5;
    double const tStart = moved ? tq - diff / sr : tq;

    // With a fixed step, the values are sampled at both ends of a segment of `mFixedStep` samples,
    // and the dilation is their average.
    if (!mAutoStep) {
        mHop = mFixedStep;
        double const t0 = tStart;
        double const t1 = t0 + mFixedStep / sr;
        mStretch.resize(1);
        mStretch[0] = (value(BP_DILATION, t0) + value(BP_DILATION, t1, true)) / 2;
        mTransp.resize(2);
        mTransp[0] = factor(BP_TRANSPOSITION, t0);
        mTransp[1] = factor(BP_TRANSPOSITION, t1, true);
        mEnvTransp.resize(2);
        mEnvTransp[0] = factor(BP_TRANSPOSITION_KE, t0);
        mEnvTransp[1] = factor(BP_TRANSPOSITION_KE, t1, true);
        mTransp2.resize(2);
        mTransp2[0] = factor(BP_TRANSPOSITION_NC, t0);
        mTransp2[1] = factor(BP_TRANSPOSITION_NC, t1, true);
        if (mModulation) {
            dueRandomDraws();
            mModulation->adjustTransp(q / sr, (q + mHop) / sr, mStretch[0], mTransp[0], mTransp[1], mEnvTransp[0],
                                      mEnvTransp[1]);
        }
        applyTranspositionMode(mStretch, mTransp);
        for (int i = 0; i < 2; ++i)
            mTransp[i] *= mTransp2[i];
        mTimes.resize(2);
        mTimes[0] = q;
        mTimes[1] = q + mHop;
    } else {
        // Any track other than 0 follows the first channel of track 0. It always copies that
        // channel's hop, and copies its segment values unless the masked mixer type equals the
        // listed pattern.
        Module_Canal* master = mTrack != 0 && !g.inputModules[0].empty() ? g.inputModules[0].front() : nullptr;
        if (master) {
            mHop = master->mHop;
            if ((g.parametres.mixerType & 0xf0f) != 0x302) {
                copyValues(mStretch, master->mStretch);
                copyValues(mTransp, master->mTransp);
                copyValues(mEnvTransp, master->mEnvTransp);
                copyValues(mTransp2, master->mTransp2);
                copyValues(mTimes, master->mTimes);
            }
        } else {
            Module_Canal* other =
                mTrack == 0 && !g.inputModules[1].empty() ? g.inputModules[1].front() : nullptr;
            // When the read and map positions have parted, the next distance is measured from the
            // moved start, and the segment times are shifted by the same amount.
            if (!mSyncParamChanges) {
                adapt_segdisplacement(other, tStart, FichierPosition::FORWARD, kUndeterminedTime);
                if (moved) {
                    d = centreRound(tStart * sr + mHop) - mReadPos;
                    for (double& x : mTimes)
                        x += diff;
                    return 0;
                }
            } else {
                // Standing on a breakpoint, the search starts just past it so that the same
                // breakpoint is not found again. The hop then runs to the end of the adapted
                // segment.
                double const from = mAtBreakPoint ? mNextBreakPoint * (1 + kEps) : tq;
                double const next = getNextBPFTime(from, true, isLastChannel());
                adapt_segdisplacement(other, from, FichierPosition::FORWARD, next);
                mHop = mTimes.back() - mMapPos;
                mAtBreakPoint = std::fabs(next - mTimes.back() / sr) <= next * kEps;
                mNextBreakPoint = next;
            }
        }
    }
    // For example, map position 511 plus a hop of 256 rounds to the centre of 767, and the read
    // position is subtracted from that.
    d = centreRound(mMapPos + mHop) - mReadPos;
    return 0;
}

// A fixed step is printed rounded to `float`. An automatic step is printed as the track's smallest
// window over the analysis oversampling.
void Canal_Num_Mem::print()
{
    ComplexMessage("\n%s\n",
                   LookupMessage(mTrack == 0 ? "ica-num-mem:moduletype" : "ica-num-mem:moduletype-slave"));
    if (!mAutoStep) {
        ComplexParamMess(LookupMessage("ica-num-num:increment"), static_cast<double>(static_cast<float>(mFixedStep)));
    } else {
        double const os = mGlobals->osControl.anaOversampling;
        ComplexParamMess(LookupMessage("ica-num-mem:oversampling_ana"), os);
        ComplexParamMess(LookupMessage("ica-num-mem:oversampling_synth_skip"), mGlobals->osControl.synSkip);
        ComplexParamMess(LookupMessage("ica-num-mem:increment-auto"), mGlobals->minWindowSize[mTrack] / os);
    }
    Module_Canal::print();
}
