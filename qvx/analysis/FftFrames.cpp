// Frame processing of the analysis method: each FftFrame becomes an AnaFrame
// in the frame store, the stages run over the store in their order, and
// finished frames are given out in order, in direct or in queue mode.

#include <cmath>

#include "analysis/Fft.h"
#include "analysis/Module_Analyseur.h"
#include "framework/FftFrame.h"
#include "framework/Globals.h"
#include "grelm/LangMessages.h"
#include "grelm/MinMaxLists.h"
#include "grelm/QVXError.h"

namespace {

// The tolerance around a transposition of 1 within which an envelope that serves transposition
// only is not prepared.
constexpr float kFloatEps = 1.1920929e-7f;

template <class V>
void zeroFill(V& v)
{
    for (int i = 0; i < v.size(); ++i)
        v[i] = 0;
}

// Gives dst the orientation and size of src, then copies the floats through their data pointers,
// multiplied by gain only when scale is set.
template <class Dst, class Src>
void copyScaled(Dst& dst, Src const& src, float gain, bool scale)
{
    dst.setColumn(src.isColumn());
    int const n = src.size();
    dst.resize(n);
    float* d = dst.data();
    float const* s = src.data();
    if (scale) {
        for (int i = 0; i < n; ++i)
            d[i] = s[i] * gain;
    } else {
        std::copy(s, s + n, d);
    }
}

// A frame that takes no reassigned times drops those a recycled frame held.
void dropReassignment(AnaFrame* frame)
{
    // Returns early when the frame holds no reassigned times, so the clearing only runs on a
    // recycled frame that still has them.
    if (!frame->mReassTimeReady)
        return;
    frame->mReassTime.clear();
    frame->mReassTimeD.clear();
    frame->mReassTimeReady = false;
}

} // namespace

// Cursors left at the store's end are pointed at the newest frame, so after a push_back each such
// stage starts at that frame rather than past it. The kEnd slot is not touched, and an empty store
// changes nothing.
void Fft::fixFrameIteratorsFromEnd()
{
    if (mFrames.empty())
        return;
    Position last = std::prev(mFrames.end());
    for (int c = 0; c < kEnd; ++c)
        if (mPos[c] == mFrames.end())
            mPos[c] = last;
}

// The alternate minima start as a copy of mPeakBounds. From the second peak on, a minimum moves up
// one bin when its peak lies above it and the minimum bin's frequency falls below that bin's
// centre. Without frequencies, it moves up when the previous peak is louder than this one and lies
// above the minimum. Example: m = 10, frequency at 9.7 bins, peak at 12 gives 11.
void Fft::adjustMinPos(AnaFrame* frame)
{
    auto const& minima = frame->mPeakBounds;
    auto const& maxima = frame->mPeakPos;
    auto& adjusted = frame->mPeakBoundsAlt;
    adjusted = minima;
    int const c = maxima.size();
    // With no peaks or no minima only the plain copy is kept.
    if (c == 0 || adjusted.empty())
        return;
    if (!frame->mFreq.empty()) {
        // Hz to bins: a 1024-point FFT at 44100 Hz turns 1000 Hz into about 23.2 bins.
        double const binsPerHz = mFftSize * mSamplePeriod;
        for (int i = 1; i < c; ++i) {
            int const m = minima[i];
            if (frame->mFreq[m] * binsPerHz < m && maxima[i] > m)
                ++adjusted[i];
        }
    } else {
        for (int i = 1; i < c; ++i) {
            int const p = maxima[i - 1], q = maxima[i];
            if (frame->mAmp[p] > frame->mAmp[q] && p > minima[i])
                ++adjusted[i];
        }
    }
    // The last minimum is raised in both branches.
    ++adjusted[adjusted.size() - 1];
}

void Fft::prepareEnvelopeWarp(DataFrame const* input, AnaFrame* frame)
{
    // A complex-only representation has no amplitudes to warp, so the run stops with an error.
    if ((mCode & eMULTI_REP) == eCOMPLEX)
        MessageDie("\n*** ERROR: %s\n", LookupMessage("analyse-fft:no_complexspectralpreserve"));
    mEnvWarpUsed = true;
    float const factor = frame->mWinEnergyNorm;
    // With method 260 the envelope takes the input's amplitude/phase store, otherwise the frame's
    // amplitudes. A silent frame gets zeros of the matching size: the window length or the
    // amplitude count, clamped at 0. The window energy norm is the factor in both cases.
    if (mEnvMethod == 260) {
        if (input->mSilent) {
            frame->mEnv.values.resize(std::max(input->mWindowLen, 0));
            zeroFill(frame->mEnv.values);
            frame->mEnv.assignComponent(frame->mEnv.values, 15, false, factor);
        } else {
            frame->mEnv.assignComponent(input->mBD, 15, false, factor);
        }
    } else if (input->mSilent) {
        frame->mEnv.values.resize(std::max(frame->mAmp.size(), 0));
        zeroFill(frame->mEnv.values);
        frame->mEnv.assignComponent(frame->mEnv.values, 15, false, factor);
    } else {
        frame->mEnv.assignComponent(frame->mAmp, 15, false, factor);
    }
}

// The header, and the extended header when the frame has one, is copied first. An end-of-data
// frame therefore carries its header when ISEOF returns without clearing its data. A window longer
// than the FFT stops the run. Returns ISZERO for a silent frame and ISACTIV otherwise, after the
// envelope is set up.
int Fft::InitProcessing(FftFrame const* input, AnaFrame* frame)
{
    static_cast<FrameHeaderBase&>(*frame) = *input;
    if (frame->mHasExt)
        static_cast<FrameHeaderExt&>(*frame) = *input;
    if (input->mEndOfData)
        return ISEOF;
    frame->clearData();
    if (input->mWindowLen > mFftSize)
        MessageDie(LookupMessage("analyse-fft:windowtoobig"), input->mWindowLen, mFftSize);
    if (input->mSilent)
        initSilentFrame(input, frame);
    else
        initActiveFrame(input, frame);
    initFrameEnvelope(input, frame);
    return input->mSilent ? ISZERO : ISACTIV;
}

void Fft::sizeFrequencies(AnaFrame* frame) const
{
    // Resizes only when the sizes differ, so a recycled frame keeps its storage.
    if (frame->mFreq.size() != frame->mAmp.size())
        frame->mFreq.resize(frame->mAmp.size());
    frame->mFreqValid = true;
}

void Fft::initSilentFrame(FftFrame const* input, AnaFrame* frame)
{
    // Frequencies are zeroed only for the representations that carry them. The reassigned times,
    // and the second set too when the transient algorithm is 5, are zeroed when peak mixing or
    // transient detection reads them, and dropped otherwise.
    int const code = mCode & eMULTI_REP;
    if (code == eLINAMPFREQ || code == eLINAMPFREQPS) {
        sizeFrequencies(frame);
        zeroFill(frame->mFreq);
    }
    bool const energy = mTransient.params().algorithm == 5;
    if (mPeakStage.mixing() || mDetectTransients) {
        frame->initReassT(energy);
        zeroFill(frame->mReassTime);
        if (energy)
            zeroFill(frame->mReassTimeD);
    } else {
        dropReassignment(frame);
    }
    // Afterwards the extremum lists are emptied, so later stages find no peaks in a silent frame.
    frame->clearData();
    frame->mWinEnergyNorm = input->mWinEnergyNorm;
    frame->mInfoKind = 0;
    frame->mEnvA.clear();
    frame->mEnvB.clear();
    frame->mPeakBounds.clear();
    frame->mPeakBoundsAlt.clear();
    frame->mPeakPos.clear();
    // The trend spectrum is sized to the complex view and zeroed, with no reference position (-1).
    if (needCplxWithTrend()) {
        frame->mCplx.resize(frame->mCplxView.size());
        zeroFill(frame->mCplx);
        frame->mOriCplxRefPos = -1;
    }
}

void Fft::initActiveFrame(FftFrame const* input, AnaFrame* frame)
{
    int const code = mCode & eMULTI_REP;
    bool const withFreq = code == eLINAMPFREQ || code == eLINAMPFREQPS;
    frame->mWinEnergyNorm = input->mWinEnergyNorm;
    frame->mSilent = false;
    // Values are scaled by the input's amplitude scale only when the owner both analyses only and
    // normalises. Otherwise gain stays 1 and values are copied unchanged.
    bool const scale = mOwner->mAnalysisOnly && mOwner->mNormalise;
    float const gain = scale ? input->mAmpScale : 1.0f;
    if (needCplxWithTrend()) {
        // The trend keeps mFftSize/2 bins, e.g. 512 for a 1024-point FFT.
        int const count = mFftSize / 2;
        frame->mCplx.resize(count);
        for (int i = 0; i < count; ++i)
            frame->mCplx[i] = scale ? input->mCplxTrend[i] * gain : input->mCplxTrend[i];
        frame->mOriCplxRefPos = -1;
    }
    bool const energy = mTransient.params().algorithm == 5;
    if (mPeakStage.mixing() || mDetectTransients) {
        frame->initReassT(energy);
        copyScaled(frame->mReassTime, input->mAuxB, gain, scale);
        if (energy)
            copyScaled(frame->mReassTimeD, input->mAuxC, gain, false);
    } else {
        dropReassignment(frame);
    }
    bool lists = false;
    if (code == eCOMPLEX) {
        for (int i = 0; i < frame->mCplxView.size(); ++i)
            frame->mCplxView[i] = scale ? input->mCplxView[i] * gain : input->mCplxView[i];
    } else if (code == eLINAMPPHASE || withFreq) {
        if (withFreq)
            sizeFrequencies(frame);
        // Only even entries, the amplitudes of the interleaved store, take the gain. Copying stops
        // at the shorter of the two stores.
        int const values = std::min(frame->mBD.size(), input->mAmpPha.size());
        for (int i = 0; i < values; ++i)
            frame->mBD[i] = (scale && i % 2 == 0) ? input->mAmpPha[i] * gain : input->mAmpPha[i];
        if (withFreq) {
            for (int k = 0; k < frame->mFreq.size() && k < input->mFreq.size(); ++k)
                frame->mFreq[k] = input->mFreq[k];
            frame->mNoUnwrap = input->mNoUnwrap;
            frame->mHasZeroBins = input->mHasZeroBins;
        }
        // Extremum lists are built only for amplitude representations, and there only when
        // frequencies, transient detection, peak mixing, shape invariance or the envelope
        // processor's list request need them.
        lists = withFreq || mDetectTransients || mPeakStage.mixing() || mShapeInvariance || envListRequest();
    } else {
        MessageDie("\n*** ERROR: %s\n", LookupMessage("analyse-fft:badffttype"));
    }
    if (lists) {
        // adjustMinPos must follow getMinMaxLists, since it starts from the fresh minima.
        getMinMaxLists(frame->mAmp, frame->mPeakBounds, frame->mPeakPos);
        adjustMinPos(frame);
    }
}

void Fft::initFrameEnvelope(FftFrame const* input, AnaFrame* frame)
{
    // The envelope is prepared when a processor is linked, unless it serves transposition only and
    // the frame's transposition is within the tolerance of 1. Otherwise the frame's envelope is
    // emptied and marked linear.
    if (mEnvProc != nullptr &&
        (!mEnvForTranspositionOnly || std::fabs(input->mTransposition - 1.0) > kFloatEps)) {
        prepareEnvelopeWarp(input, frame);
        return;
    }
    frame->mEnv.values.clear();
    frame->mEnv.mCont = 0;
    frame->mEnv.mIsLog = false;
}

// Once the end has been given out, every call returns ISEOF. In direct mode the caller's frame is
// pushed as the store's only frame, the stages run on it one by one, and it is popped before
// returning. In queue mode frames come from the free list, stages run over the store, and
// outputStatus hands over the oldest finished frame.
int Fft::run_analysis(DataFrame* in, DataFrame* outFrame)
{
    auto* out = static_cast<AnaFrame*>(outFrame);
    auto* input = static_cast<FftFrame*>(in);
    if (mEnded) {
        out->mEndOfData = true;
        return ISEOF;
    }
    if (input && input->mWindowLen > mFftSize)
        MessageDie(LookupMessage("analyse-fft:windowtoobig"), input->mWindowLen, mFftSize);

    if (!mQueueMode) {
        if (!input)
            return ISEOF;
        int const r = InitProcessing(input, out);
        if (r == ISEOF) {
            mEnded = true;
            return ISEOF;
        }
        mFrames.push_back(out);
        mPos[kClassify] = mFrames.begin();
        afpClassifySinusoids();
        // Every cursor is parked at the end so that only the stages reset to begin below touch the
        // frame. Phase locking runs only with frequencies and phases, and the envelope stage only
        // when the frame got an envelope.
        for (int c = 0; c < kEnd; ++c)
            mPos[c] = mFrames.end();
        if ((mCode & eMULTI_REP) == eLINAMPFREQPS) {
            mPos[kPhase] = mFrames.begin();
            afpPhaseSync();
            mPos[kPhaseCopy] = mPos[kPhase];
        }
        if (!out->mEnv.values.empty()) {
            mPos[kEnvelope] = mPos[kModify] = mFrames.begin();
            afpModifyEnv();
        }
        mPos[kPeaks] = mFrames.begin();
        afpProcessPeaks();
        mFrames.pop_front();
        if (out->mEndOfData) {
            mEnded = true;
            return ISEOF;
        }
        return r;
    }

    if (input) {
        // InitProcessing clears every frame but the one that ends the data.
        AnaFrame* frame = takeFrame(input->mEndOfData);
        // The recycled frame takes the output frame's connection fields, so it is copied out
        // through the same links.
        frame->mConnLimit = out->mConnLimit;
        frame->mWriterType = out->mWriterType;
        frame->mWriter = out->mWriter;
        frame->mReaders = out->mReaders;
        if (mDemodulation.active())
            mDemodulation.takeSamples(*input);
        int const r = InitProcessing(input, frame);
        // A second end-of-data frame is not pushed when the store already ends with one.
        bool const endKnown = !mFrames.empty() && mFrames.back()->mEndOfData;
        if (!(r == ISEOF && endKnown))
            mFrames.push_back(frame);
        // On the owner's first run every cursor starts at the new frame, and the method registers
        // itself in the track's channel table, which must already hold a slot for its channel.
        // Later runs only move cursors off the end.
        if (mOwner->mFirstRun) {
            Position last = std::prev(mFrames.end());
            for (int c = 0; c < kEnd; ++c)
                mPos[c] = last;
            auto& table = globals()->channelAnalyses[track()];
            if (static_cast<int>(table.size()) <= mChannel)
                MessageDie("fft analysis connect: global transinfo not properly initialized %d >= %d \n", mChannel,
                           static_cast<int>(table.size()));
            table[mChannel] = this;
        } else {
            fixFrameIteratorsFromEnd();
        }
        afpClassifySinusoids();
        afpClassifyTransPeaks();
    }

    Globals const& g = *globals();
    // The channel runs its own transient and phase stages when it is alone: channel sync without
    // active peak locking, cross-channel work off, one channel, or no frame to lock at the phase
    // cursor. Otherwise the channels are synchronised together, and while input still arrives the
    // call returns ISSYNC before the later stages run.
    bool const alone = (mChannelSync && !mChannelLocking.active()) || g.crossChannelOff || g.channels == 1 ||
                       mPos[kPhase] == mFrames.end() || (*mPos[kPhase])->mEndOfData;
    Position t, m, p;
    if (alone) {
        t = afpTransdetect(false);
        mPos[kTransientCopy] = mPos[kTransient];
        m = afpMoveCurrFrameTransDet();
        p = afpPhaseSync();
        mPos[kPhaseCopy] = mPos[kPhase];
    } else {
        m = mFrames.end();
        p = afpSyncAllChannels(m);
        // Detection in step keeps the frame before its own position.
        t = mDetectTransients ? mPos[kTransient] : mFrames.end();
        if (input)
            return ISSYNC;
    }
    // Each later stage returns the oldest frame it still needs; outputStatus keeps every frame
    // from the first of these on.
    Position const v = afpFinalizeVUF();
    Position const e = afpModifyEnv();
    Position const k = afpProcessPeaks();
    return outputStatus(m, t, p, v, e, k, out);
}

// The output cursor trails the peak cursor. When they meet, nothing is ready (ISSKIP). After a
// copy, ISACTIV means the output caught up with the peaks and ISLOOP that more finished frames
// wait. An end-of-data frame gives ISEOF and ends the method.
int Fft::outputStatus(Position m, Position t, Position p, Position v, Position e, Position k, DataFrame* out)
{
    if (mPos[kOutput] == mFrames.end())
        throw qvx_2_99_94::InternalError("Fft::run_analysis::error", "output iterator reached end of frame store", -1);
    int status;
    AnaFrame* o = *mPos[kOutput];
    if (o->mEndOfData) {
        if (mPos[kOutput] != mPos[kPeaks])
            ++mPos[kOutput];
        out->mEndOfData = true;
        status = ISEOF;
    } else if (mPos[kOutput] == mPos[kPeaks]) {
        status = ISSKIP;
    } else {
        // An output frame of kind 3 takes the frame through assignGiven, any other through
        // assignTo.
        if (out->mFrameKind == 3)
            static_cast<AnaFrame*>(out)->assignGiven(*o);
        else
            out->assignTo(*o);
        ++mPos[kOutput];
        if (out->mEndOfData)
            status = ISEOF;
        else
            status = mPos[kOutput] == mPos[kPeaks] ? ISACTIV : ISLOOP;
    }
    // Frames that no cursor needs any more go back to the free list.
    while (!mFrames.empty()) {
        // Recycling stops at the first frame that the output cursor or any returned stage position
        // points at.
        Position const front = mFrames.begin();
        if (front == mPos[kOutput] || front == m || front == t || front == p || front == v || front == e ||
            front == k)
            break;
        mFrames.pop_front();
    }
    if (status == ISEOF)
        mEnded = true;
    return status;
}
