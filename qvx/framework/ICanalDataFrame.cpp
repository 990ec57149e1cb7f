/*
 * Turns the analysis frames that the caller queues for one channel into a single output frame per
 * step. copyFrame reads the track's slot table, which holds whole groups of one slot per channel;
 * the newest frame sits in the last group and is copied into the output. Older queued frames of
 * the same channel are then folded in one of three ways: their hops are added, the frame is marked
 * for a phase restart, or their frequencies are merged over the summed hop. The run's break-point
 * functions may then replace the frame's time map, and a running time is summed from the hops.
 * reset restarts that running time.
 */
#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "framework/CodeE.h"
#include "framework/DataFrameAna.h"
#include "framework/Globals.h"
#include "framework/ICanalSpecData.h"
#include "grelm/LangMessages.h"
#include "grelm/QVXError.h"

namespace {

// 1 - 2^-23: below it a mean transposition counts as none.
constexpr double kBelowOne = 0.99999988079071044921875;

// Formats the message with the two counts and throws, so a failed check never returns to its
// caller.
[[noreturn]] void refuse(char const* format, int a, int b)
{
    std::string text;
    CreateMessageString(text, format, a, b);
    throw qvx_2_99_94::InternalError(text, -1);
}

// Takes analysis frames of an earlier run. When the caller queued several
// frames of a channel since the last step, they become one frame spanning
// all of their hops, with the frequencies estimated over that longer
// distance.
class ICanalDataFrame : public ICanalSpecData {
public:
    // frameSize() reads the FFT size that the base constructor has just fitted to the window, so
    // the output frame gets the track's spectrum size.
    ICanalDataFrame(Globals* g, int channel, int track, ParametresCanal* pc) : ICanalSpecData(g, channel, track, pc, 7, 0)
    {
        mName = "analysis data memory input module";
        mOutput = new DataFrameAna(frameSize(), 0, DataFrame::Allocator());
        mOutput->mWriter = this;
        mOutput->mSampleRate = mSampleRate;
        g->initWindows(track, mSampleRate);
    }

    void copyFrame() override;
    void reset() override
    {
        // With mFirstFrame set again, the next frame starts the running time at zero and counts as
        // coming after a gap.
        ICanalSpecData::reset();
        mRunTime = 0;
        mLastFrameTime = 0;
        mFirstFrame = true;
    }
    void print() override { ComplexMessage("\n%s\n", LookupMessage("ica-dataframe:moduletype")); }

    // Seconds since the first frame: the sum of the hops of every later frame, each divided by the
    // sample rate.
    double mRunTime = 0;
    double mLastFrameTime = 0;
    bool mFirstFrame = true;

private:
    void checkFrame(DataFrame const& frame) const
    {
        // Every queued frame must carry the track's spectrum size before its values are read.
        if (frame.mBD.size() != frameSize())
            refuse("ICanalDataFrame::copyFrame input frame of %d values where %d are expected\n", frame.mBD.size(),
                   frameSize());
    }
    void markRestart(DataFrame& out) const;
    void mergeFrequencies(DataFrame& out, DataFrame const& newest, bool analysisSource);
    void applyBreakPoints(DataFrame& out) const;
};

void ICanalDataFrame::copyFrame()
{
    auto& slots = mGlobals->inputFrames[mTrack];
    int const n = slots.size();
    int const C = mGlobals->channels;
    // A table of 6 slots with 2 channels holds three queued steps; 5 slots would leave a group
    // incomplete and are refused.
    if (C <= 0 || n < C || n % C != 0)
        refuse("ICanalDataFrame::copyFrame input table of %d slots does not hold whole groups of %d channels\n", n, C);
    // With 6 slots, 2 channels and channel 1, the newest frame is in slot 5.
    DataFrame* newest = slots[n - C + mChannel];
    if (!newest)
        throw qvx_2_99_94::InternalError("ICanalDataFrame::copyFrame input pointer is zero", -1);
    checkFrame(*newest);
    DataFrame& out = *mOutput;
    // Read before assignTo overwrites the output's silence flag, so a silent previous output
    // counts as a gap.
    bool const wasSilent = out.mSilent;
    out.assignTo(*newest);
    // Only frames of kinds 1 and 3 get their merged frequencies unwrapped.
    bool const analysisSource = newest->mFrameKind == 1 || newest->mFrameKind == 3;

    if (n > C) {
        bool olderSilent = false;
        // Visits this channel's slot in each older group: with channel 1, 2 channels and 6 slots,
        // these are slots 1 and 3.
        for (int s = mChannel; s < n - C; s += C) {
            if (!slots[s])
                continue;
            checkFrame(*slots[s]);
            olderSilent = olderSilent || slots[s]->mSilent;
        }
        // A frame without frequencies, or a silent one, only takes over the older hops, so its
        // span still covers all of the queued steps.
        if (out.mFreq.empty() || out.mSilent) {
            for (int s = mChannel; s < n - C; s += C) {
                if (slots[s])
                    out.mHop2 += slots[s]->mHop2;
                slots[s] = nullptr;
            }
        } else if (olderSilent || wasSilent || mFirstFrame) {
            markRestart(out);
        } else {
            mergeFrequencies(out, *newest, analysisSource);
        }
    }
    // Break points run before the running time advances, so they use this frame's start time and
    // can still replace its hop.
    applyBreakPoints(out);
    out.mRtParams.resize(mGlobals->rtParams.size());
    std::copy(mGlobals->rtParams.begin(), mGlobals->rtParams.end(), out.mRtParams.begin());
    if (!out.mHasExt)
        out.throwError("ICanalDataFrame::copyFrame", "cannot retrieve extended header info\n");
    out.mExtData = mGlobals->envWarpArrays;
    // The running time grows by the frame's own hop, which may be the fixed hop. For example, a
    // hop of 256 at 44100 Hz adds about 0.0058 s.
    if (!mFirstFrame) {
        mRunTime += out.mHop / mSampleRate;
    } else {
        mFirstFrame = false;
        mRunTime = 0;
    }
    mLastFrameTime = out.mTime;
    out.mRunningTime = mRunTime;
}

// A frame after a gap (silence, or the first one) starts its phases afresh:
// every bin is marked for a restart and the frame reports a transient.
void ICanalDataFrame::markRestart(DataFrame& out) const
{
    // Only frames in the linear amplitude, frequency and phase code carry bin marks.
    if (out.mCode != eLINAMPFREQPS)
        return;
    out.mBinMask.resize(out.mAmp.size());
    std::fill(out.mBinMask.begin(), out.mBinMask.end(), grelm::grelm_indices::BoolEl(true));
    if (!out.mHasExt)
        out.throwError("ICanalDataFrame::copyFrame", "cannot retrieve extended header info\n");
    // Transient information that the frame already brings, with at least four values, is kept as
    // it is.
    if (out.mInfoKind == 1 && out.mInfoValues.size() >= 4)
        return;
    // The fourth value is the largest bin amplitude times the frame's amplitude scale. The first
    // two values take the frame's running time, and the third is 1.
    float largest = 0;
    for (int i = 0; i < out.mAmp.size(); ++i)
        largest = std::max(largest, out.mAmp[i]);
    out.mInfoKind = 1;
    out.mInfoValues.resize(4);
    out.mInfoValues[0] = static_cast<float>(out.mRunningTime);
    out.mInfoValues[1] = static_cast<float>(out.mRunningTime);
    out.mInfoValues[2] = 1.0f;
    out.mInfoValues[3] = largest * out.mAmpScale;
}

// The phase advance of each bin summed over the queued frames, turned back
// into a frequency over the whole distance: the ambiguity of a longer hop
// is resolved by taking the candidate nearest to the bin's own frequency.
void ICanalDataFrame::mergeFrequencies(DataFrame& out, DataFrame const& newest, bool analysisSource)
{
    auto& slots = mGlobals->inputFrames[mTrack];
    int const C = mGlobals->channels;
    int const n = slots.size();
    double const sr = out.mSampleRate;
    double const limit = sr * 0.5 - 0.001;
    int const bins = out.mFreq.size();
    float* F = out.mFreq.data();
    double H = out.mHop2;
    // Counts the parity of frames whose last bin lies below Nyquist. Each such frame flips the
    // flag, and the result decides the final last-bin value.
    bool wrapped = F[bins - 1] < limit;
    for (int i = 0; i < bins; ++i)
        F[i] = static_cast<float>(F[i] * H);
    for (int s = mChannel; s < n - C; s += C) {
        DataFrame const* older = slots[s];
        slots[s] = nullptr;
        if (!older)
            continue;
        if (older->mFreq.size() != bins)
            refuse("ICanalDataFrame::copyFrame older frame has %d bins where the newest has %d\n",
                   older->mFreq.size(), bins);
        if (older->mFreq[bins - 1] < limit)
            wrapped = !wrapped;
        double const h = older->mHop2;
        // A frame with a zero hop adds no phase and only counts toward the last-bin parity.
        if (h != 0) {
            for (int i = 0; i < bins; ++i)
                F[i] = static_cast<float>(F[i] + h * older->mFreq[i]);
            H += h;
        }
    }
    out.mHop2 = H;
    // With no positive total hop the summed phases cannot be turned back into frequencies, so the
    // newest frame's values are kept.
    if (H <= 0) {
        std::copy(newest.mFreq.begin(), newest.mFreq.end(), F);
        return;
    }
    // N is the FFT size, since the frame holds N/2+1 bins.
    int const N = 2 * bins - 2;
    double const d = H / N;
    for (int i = 0; i < bins; ++i) {
        // Example: sr 44100, N 1024, H 512, so d is 0.5 and bin 10 expects 5 cycles. A sum of 6.1
        // cycles gives x = 1.1, which rounds to 0.1; adding back 5 cycles gives 5.1 × 44100 / 512
        // ≈ 439.3 Hz.
        double const x = F[i] / sr - d * i;
        F[i] = static_cast<float>((sr / H) * ((x - std::round(x)) + d * i));
    }
    // The last bin is pinned at Nyquist, or 0.1 Hz below it when the parity flag is set.
    F[bins - 1] = static_cast<float>(wrapped ? sr * 0.5 - 0.1 : sr * 0.5);
    if (analysisSource)
        static_cast<DataFrameAna&>(out).unwrapFreqs(N);
}

// With "-syntr", the time map of the frame follows the run's break-point
// functions over the frame's hop instead of what the frame brought.
void ICanalDataFrame::applyBreakPoints(DataFrame& out) const
{
    ParametresAnalyseur const& analysis = mGlobals->analyseur[0];
    // Only runs with synthesis-side transposition that is not bypassed rebuild the time map.
    if (!analysis.synTransposition || mGlobals->synTranspositionBypass)
        return;
    if (mGlobals->fixedHop >= 0)
        out.mHop = mGlobals->fixedHop;
    // t is the end of the frame's span; mRunTime, not yet advanced, is its start.
    double const t = out.mHop / mSampleRate + mRunTime;
    BreakPointDesc& bp = mGlobals->breakPointDesc;
    // Converts cents to a ratio: 1200 cents gives 2.
    auto factor = [&](BPTypeE type, double at) { return std::exp2(bp[type](at, false) / 1200.0); };
    out.mStretch.resize(1);
    out.mStretch[0] = 0.5 * (bp[BP_DILATION](mRunTime, true) + bp[BP_DILATION](t, false));
    out.mTranspMap.resize(2);
    out.mTranspMap[0] = factor(BP_TRANSPOSITION, mRunTime);
    out.mTranspMap[1] = factor(BP_TRANSPOSITION, t);
    out.mTransposition = 0.5 * (factor(BP_TRANSPOSITION_NC, mRunTime) + factor(BP_TRANSPOSITION_NC, t));
    // m is the reciprocal of the mean transposition: a map of 1 and 2 gives m = 2/3.
    double const m = 2.0 / (out.mTranspMap[0] + out.mTranspMap[1]);
    int const mode = analysis.transpositionMode;
    // Mode 0 always divides the stretch by m; mode 1 does so only when the mean transposition is
    // not above 1. For example, a map of 0.5 and 0.5 gives m = 2 and halves the stretch.
    if (mode == 0 || (mode == 1 && m > kBelowOne))
        out.mStretch[0] /= m;
}

} // namespace

// The caller takes ownership of the returned module.
Module_Canal_Base* new_canal_analysisdata(Globals* globals, int channel, int track, ParametresCanal* pc)
{
    return std::make_unique<ICanalDataFrame>(globals, channel, track, pc).release();
}
