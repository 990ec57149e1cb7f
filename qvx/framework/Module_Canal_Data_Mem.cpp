/*
 * Builds the memory analysis-data input and produces its frames. The constructor records the
 * window and FFT sizes, sets up the track's analysis-window breakpoint and the output connection,
 * then resets. Reset sets the hop and starting read position and sizes the track's input data
 * vector. Each run advances the read position by the track's step, stamps the frame time and a
 * two-point time map, and copies the caller-filled input data vector into the output frame.
 */
#include "framework/Module_Canal_Data_Mem.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "framework/Connexion.h"
#include "framework/Globals.h"
#include "grelm/LangMessages.h"

Module_Canal_Data_Mem::Module_Canal_Data_Mem(Globals* g, ParametresCanal* pc, ParametresAnalyseur* pa, int channel,
                                             int track)
    : Module_Canal_Data(g, 4, channel, track)
{
    mName = "module canal data";
    mDataName = "-";
    mSampleRate = pc->rParam;
    mWindow = pc->windowSamples;
    mFftSize = pa->fftSize;
    if (channel == 0) {
        g->inputStartTime = mRangeStart;
        g->inputEndTime = mRangeEnd;
    }
    // The parameters must belong to this very track, or the run stops.
    if (pc->inputIndex != track)
        MessageDie("bug in new_canal_data_mem :: track number does not match\n");
    g->breakPointDesc.initBP(static_cast<BPTypeE>(BP_ANALYSIS_WINDOW + track), mWindow / mSampleRate);
    g->initWindows(track, mSampleRate);
    pa->kind = "fft";
    // Frames hold fftSize + 2 values, the size reset gives the input data vector.
    mOutput = new_connexion(mFftSize + 2, 256, true, DataFrame::Allocator());
    mOutput->mSampleRate = mSampleRate;
    mOutput->mWriterType = 4;
    mOutput->mWriter = this;
    mConnected = 1;
    // Qualified, so the constructor runs this class's reset.
    Module_Canal_Data_Mem::reset();
}

Module_Canal_Data_Mem* new_canal_data_mem(Globals* globals, ParametresCanal* pc, ParametresAnalyseur* pa, int channel,
                                          int track)
{
    return std::make_unique<Module_Canal_Data_Mem>(globals, pc, pa, channel, track).release();
}

void Module_Canal_Data_Mem::reset()
{
    Module_Canal_Data::reset();
    ParametresCanal& pc = mGlobals->canal[mTrack];
    // The hop is an eighth of the window, rounded: 1024 gives 128.
    double const hop = std::nearbyint(mWindow * 0.125);
    mHop = static_cast<float>(hop);
    // With uFlag, half a window is also subtracted: window 1024 and hop 128 give -128 - 512 =
    // -640.
    mReadPos = static_cast<std::int64_t>(pc.uFlag ? -hop - std::nearbyint((mWindow - 1) * 0.5) : -hop);
    if (pc.defaultShift)
        pc.shiftSamples = hop;
    mGlobals->inputData[mTrack].assign(static_cast<std::size_t>(mFftSize + 2), 0.0f);
    mGlobals->samplesPerStep[mTrack] = static_cast<int>(std::nearbyint(pc.shiftSamples));
    mGlobals->memoryInput[mTrack] = true;
    mGlobals->dataInput[mTrack] = true;
}

int Module_Canal_Data_Mem::run(bool)
{
    DataFrame& out = *mOutput;
    out.mEndOfData = mGlobals->inputEnded;
    int const step = mGlobals->samplesPerStep[mTrack];
    std::int64_t const pos = mReadPos + step;
    // The frame time is the window centre: (1023 · 0.5 + pos) / sampleRate for a 1024 window.
    out.mTime = ((mWindow - 1) * 0.5 + static_cast<double>(pos)) / mSampleRate;
    out.mHop = out.mHop2 = step;
    mReadPos = pos;
    if (!out.mHasExt)
        out.throwError("Module_Canal_Data_Mem::run", "cannot retrieve extended header info\n");
    out.mWindowSize = mWindow;
    out.mWindowLen = mWindow;
    auto& times = out.mMapTimes;
    // The first run only sizes the map to two points and takes running time from its second.
    if (mFirstRun) {
        times.resize(2);
        out.mRunningTime = times[1];
    } else {
        times[0] = times[1];
        // Half a sample earlier for even windows, in seconds.
        times[1] = (out.mTime * mSampleRate - 0.5 * ((mWindow + 1) % 2)) / mSampleRate;
        // Running time accumulates the absolute span of each map.
        out.mRunningTime += std::fabs(times[times.size() - 1] - times[0]);
    }
    out.mSampleRate = mSampleRate;
    std::vector<float> const& data = mGlobals->inputData[mTrack];
    out.resize(static_cast<int>(data.size()), false);
    std::copy(data.begin(), data.end(), out.mBD.begin());
    mFirstRun = 0;
    return 0;
}

void Module_Canal_Data_Mem::print()
{
    ComplexMessage("\n%s\n", LookupMessage("ica-datamem:moduletype"));
    ComplexParamMess(LookupMessage("ica:datafilename"), mDataName.c_str());
    ComplexParamMess(LookupMessage("ica:M"), mWindow);
    ComplexParamMess(LookupMessage("ica-data:nchans"), mFftSize / 2 + 1);
}

char const* version_datamem()
{
    return "canal-data-mem 2.99.94";
}
