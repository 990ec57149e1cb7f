/*
 * Builds an input channel and removes the references the run keeps to it when it goes. A channel
 * has a window-length function, analysis for track 0 and synthesis for the other tracks, and
 * cursors into the shared stretch and transposition functions. It may also have a modulation
 * state, and it starts with segments of factor 1. The helpers read break-point functions from
 * Globals at a given time, turn cents into factors, pick the oversampling and the window length,
 * and advance the read and map positions after each frame. print reports the channel's timing,
 * format and files.
 */
#include "framework/Module_Canal.h"

#include <algorithm>
#include <cmath>

#include "framework/Globals.h"
#include "framework/ModulationState.h"
#include "framework/Module_Horloge.h"
#include "grelm/LangMessages.h"
#include "grelm/error.h"

// Defined here so that its address is the identity that matchesType compares.
ModuleID Module_Canal::mCanalID;

namespace {

// The order must match mCursors, which the constructor fills index by index.
constexpr BPTypeE kCursorTypes[4] = {BP_DILATION, BP_TRANSPOSITION, BP_TRANSPOSITION_KE, BP_TRANSPOSITION_NC};

} // namespace

Module_Canal::Module_Canal(Globals* globals, int channel, int track)
    : Module_Canal_Base(globals, 3, 0x1000, channel, track),
      mF0Bpf(&globals->f0Curves[track]),
      mVufBpf(&globals->vufCurves[track]),
      mTransp(2, 1.0),
      mEnvTransp(2, 1.0),
      mTransp2(2, 1.0),
      mStretchPts(2, 1.0),
      mStretch(1, 1.0),
      mWinType(track != 0 ? BP_SYNTHESIS_WINDOW : BP_ANALYSIS_WINDOW)
{
    Parametres const& p = globals->parametres;
    // A modulation state exists only when one of the two sways has a positive minimum frequency,
    // so mModulation may stay null.
    if (p.pitchModulation.minFreq > 0 || p.envelopeModulation.minFreq > 0)
        mModulation = new ModulationState(p);
    for (int i = 0; i < 4; ++i)
        mCursors[i] = &globals->breakPointDesc[kCursorTypes[i]].registerCursor();
}

Module_Canal::~Module_Canal()
{
    // The run's channel lists and its input bounds must not keep a pointer to a channel that is gone.
    if (mChannelList)
        std::erase(*mChannelList, this);
    if (mGlobals->inputBoundsChannel == this)
        mGlobals->inputBoundsChannel = nullptr;
    delete mModulation;
    if (mClock)
        delete_horloge(mClock);
}

Module* Module_Canal::matchesType(ModuleID const& id)
{
    // Answers for the base's identity too, so a search for the input channel base finds this
    // channel.
    return &id == &mCanalID || &id == &mCanalBaseID ? this : nullptr;
}

bool Module_Canal::isLastChannel() const
{
    return mChannel == mNumChannels - 1;
}

double Module_Canal::centreRound(double x) const
{
    double const r = std::nearbyint(x);
    // For an even window the centre falls between two samples: with a length of 1024, x = 10.4
    // gives 10.5. Under the default rounding mode nearbyint sends 2.5 to 2.
    return isWindowed() && mWinLength % 2 == 0 ? r + 0.5 : r;
}

double Module_Canal::value(BPTypeE type, double t, bool left) const
{
    return mGlobals->breakPointDesc[type](t, left);
}

double Module_Canal::factor(BPTypeE type, double t, bool left) const
{
    // 1200 cents double the factor, and -1200 cents halve it.
    return std::exp2(value(type, t, left) / 1200.0);
}

double Module_Canal::anaOversampling() const
{
    Globals::OSControl const& os = mGlobals->osControl;
    // The start value is used until the anaStartUnused flag of osControl is set.
    return os.anaStartUnused ? os.anaOversampling : os.anaOversamplingStart;
}

double Module_Canal::synOversampling() const
{
    Globals::OSControl const& os = mGlobals->osControl;
    return os.synStartUnused ? os.synOversampling : os.synOversamplingStart;
}

int Module_Canal::transpositionMode() const
{
    return mGlobals->analyseur[0].transpositionMode;
}

int Module_Canal::nearestWindowLength(int track, int n) const
{
    auto const& sizes = mGlobals->windowSizes[track];
    if (sizes.empty())
        grelm::GrelmError("min/max_elem called for empty expression \n");
    int best = sizes[0];
    // The strict comparison keeps the earlier entry on a tie: with {512, 1024, 2048}, n = 768
    // gives 512 and n = 800 gives 1024.
    for (int k = 1; k < sizes.size(); ++k)
        if (std::abs(sizes[k] - n) < std::abs(best - n))
            best = sizes[k];
    return best;
}

int Module_Canal::getWindowLength(double t)
{
    // The function gives seconds: 0.05 at 44100 Hz makes 2205 samples, and the nearest available
    // length is then taken.
    return nearestWindowLength(mTrack, static_cast<int>(std::nearbyint(value(mWinType, t, true) * mSampleRate)));
}

void Module_Canal::updatePosAndDis(double displacement, double hop)
{
    mReadPos += displacement;
    mLastDispl = displacement;
    // A chunk is as long as its step, rounded; a window takes the length the function gives at the
    // time of the new read position.
    mWinLength = (!mCentred || mPassive) ? static_cast<int>(std::nearbyint(displacement))
                                         : getWindowLength(mReadPos / mSampleRate);
    mMapPos += hop;
}

void Module_Canal::dueRandomDraws()
{
    // Valid only for a channel built with a modulation state.
    mModulation->drawDue();
}

void Module_Canal::print()
{
    double const sr = mSampleRate;
    ComplexParamMess(LookupMessage("ica:track"), mTrack + 1);
    double const low = mGlobals->breakPointDesc.readBPminval(mWinType);
    double const high = mGlobals->breakPointDesc.readBPmaxval(mWinType);
    // Equal bounds mean one fixed window length; otherwise the range and every available length
    // are listed.
    if (low == high) {
        ComplexParamMess(LookupMessage("ica:M"), static_cast<int>(std::nearbyint(low * sr)));
    } else {
        ComplexParamMess(LookupMessage("ica:Mminmax"), static_cast<int>(std::nearbyint(low * sr)),
                         static_cast<int>(std::nearbyint(high * sr)));
        for (int size : mGlobals->windowSizes[mTrack])
            ComplexParamMess(LookupMessage("ica:M"), size);
    }
    char const* layout = mNumChannels == 1   ? "ocanal-son:mono"
                         : mNumChannels == 2 ? "ocanal-son:stereo"
                         : mNumChannels == 4 ? "ocanal-son:quad"
                                             : "ocanal-son:many";
    ComplexParamMess(LookupMessage("ocanal-son:nchans"), LookupMessage(layout));
    // Format 0 prints as float and any other format as short, with the bits taken from the bytes
    // per sample.
    ComplexParamMess(LookupMessage("ocanal-son:packingformat"),
                     LookupMessage(mSampleFormat == 0 ? "ocanal-son:float" : "ocanal-son:short"),
                     mBytesPerSample * 8);
    // Printed in kHz.
    ComplexParamMess(LookupMessage("icanal:samplerate"), sr * 0.001);
    if (mTotalLength == kUndetermined) {
        ComplexParamMess("%s", LookupMessage("icanal:duration_unknown"));
    } else {
        // Without a known end the total length stands for it: a total of 441000 and a start of
        // 44100 at 44100 Hz print an effective 396900 samples, which is 9 s.
        bool const endKnown = mEndSample != kUndetermined;
        std::int64_t const endSample = endKnown ? mEndSample : mTotalLength;
        std::int64_t const effective = endKnown ? mEffLength : mTotalLength - mStartSample;
        ComplexParamMess(LookupMessage("icanal:duration"), static_cast<double>(mTotalLength) / sr,
                         static_cast<long long>(mTotalLength));
        ComplexParamMess(LookupMessage("icanal:start"), mStartTime, static_cast<long long>(mStartSample));
        ComplexParamMess(LookupMessage("icanal:end"), static_cast<double>(endSample) / sr,
                         static_cast<long long>(endSample));
        ComplexParamMess(LookupMessage("icanal:eduration"), static_cast<double>(effective) / sr,
                         static_cast<long long>(effective));
    }
    if (!mOneChannel) {
        ComplexParamMess("%s", LookupMessage("icanal:processall"));
    } else {
        // Printed counting from 1.
        ComplexParamMess(LookupMessage("icanal:processchan"), mSelectedChannel + 1);
        ComplexParamMess("%s", LookupMessage(mKeepMulti ? "icanal:keepmultitrue" : "icanal:keepmultifalse"));
    }
    ComplexParamMess(LookupMessage("icanal:f0file"), mF0File ? mF0File : LookupMessage("general:unset"));
    ComplexParamMess(LookupMessage("icanal:vuffile"), mVufFile ? mVufFile : LookupMessage("general:unset"));
    if (mModulation)
        mModulation->print();
}
