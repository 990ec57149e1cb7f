/*
 * Sets up what both spectral input modules share: the sample rate, the analysis window and the FFT
 * size fitted to it. run polls the channel's slot: it takes a frame when there is one, reports the
 * end once input has ended, and otherwise asks to be called again.
 */
#include "framework/ICanalSpecData.h"

#include <algorithm>
#include <cmath>

#include "framework/DataFrame.h"
#include "framework/Globals.h"
#include "framework/InputChannelSetup.h"
#include "grelm/QVXError.h"

ICanalSpecData::ICanalSpecData(Globals* g, int channel, int track, ParametresCanal* pc, int type, int code)
    : Module_Canal_Base(g, type, code, channel, track)
{
    mKind = MODULE_MALE;
    mSampleRate = pc->rParam;
    // Only channel 0 publishes the input's time range to the globals.
    if (channel == 0) {
        g->inputStartTime = mRangeStart;
        g->inputEndTime = mRangeEnd;
    }
    // Takes the larger of the window in seconds and in samples. For example, 0.02 s at 48000 Hz
    // gives 960 samples, so a window of 1024 samples wins.
    int const window = std::max(static_cast<int>(std::nearbyint(pc->windowSec * mSampleRate)), pc->windowSamples);
    if (pc->windowSamples > 0)
        g->breakPointDesc.initBP(static_cast<BPTypeE>(BP_ANALYSIS_WINDOW + track), pc->windowSamples / mSampleRate);
    fitFftSizeToWindow(g->analyseur[track], window, window);
    setDefaultOutputFile(*g, *pc, pc->channelChosen);
}

int ICanalSpecData::frameSize() const
{
    return mGlobals->analyseur[mTrack].fftSize + 2;
}

DataFrame* ICanalSpecData::connect(DataFrame*)
{
    throw qvx_2_99_94::InternalError("ICanalSpecData::connect", " connect should never be called for an input module",
                                     -1);
}

// Returns 0 when a frame was taken (its slot is cleared), -1 at the end of input, and 1 while no
// frame is ready.
int ICanalSpecData::run(bool)
{
    auto& slots = mGlobals->inputFrames[mTrack];
    // A channel beyond the table counts as an empty slot.
    if (mChannel < slots.size() && slots[mChannel]) {
        copyFrame();
        slots[mChannel] = nullptr;
        mOutput->mEndOfData = false;
        return 0;
    }
    if (mGlobals->inputEnded) {
        mOutput->mEndOfData = true;
        return -1;
    }
    return 1;
}

void ICanalSpecData::reset()
{
    mGlobals->inputFrameCount = 0;
}

char const* version_icadata_base()
{
    return "icadata-base 2.99.94";
}
