/*
 * Stores each channel's samples into the run's shared output buffer. The factory accepts only
 * 32-bit float output and marks the run as memory output. The last channel's module sizes the
 * buffer on connect, closes all channels at end of data and updates the output position. Peaks are
 * measured only until the first overflow, and reset clears the buffer, the overflow flag and the
 * position.
 */
#include "framework/Ocanal_Mem.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "framework/DataFrame.h"
#include "framework/Globals.h"
#include "grelm/LangMessages.h"

Ocanal_Mem::Ocanal_Mem(Globals* globals, int channel) : Module(globals, 0x702, 0x1000, channel, 0)
{
    mName = "ocanal-mem module";
    mKind = MODULE_FEMALE;
    Ocanal_Mem::reset();
}

Ocanal_Mem* new_ocanal_mem(Globals* globals, int channel)
{
    // Held in a unique_ptr while the format is checked; on success the caller takes ownership.
    auto module = std::make_unique<Ocanal_Mem>(globals, channel);
    ParametresOcanalSon const& format = globals->outputParams[0];
    if (format.outputSampleCode == SAMPCODE_INT || format.outputSampleSize != SAMPSIZE_32BIT)
        MessageDie("\n*** ERROR: %s\n", LookupMessage("ocanal-mem:unsupportedpacktype"));
    globals->memoryOutput = true;
    return module.release();
}

bool Ocanal_Mem::isLastChannel() const
{
    return mChannel + 1 == mGlobals->channels;
}

DataFrame* Ocanal_Mem::connect(DataFrame* input)
{
    // Sized once, by the last channel, before the base connect, from the input's connection limit
    // and the run's channel count.
    if (isLastChannel())
        mGlobals->outputBuffer.initBuffers(input->mConnLimit, mGlobals->channels);
    Module::connect(input);
    mGlobals->outputSampleRate = input->mSampleRate;
    return input;
}

int Ocanal_Mem::run(bool)
{
    DataFrame const& in = *mInput;
    qvx_2_99_94::QVXIOBuffer& buffer = mGlobals->outputBuffer;
    // At end of data every channel's module returns -1, but only the last one marks all buffer
    // channels ended.
    if (in.mEndOfData) {
        if (isLastChannel())
            for (int c = 0; c < buffer.numChannels(); ++c)
                buffer.setChannelEnded(c, 1);
        return -1;
    }
    if (in.mWindowLen <= 0)
        return 0;
    // Only a single-part run uses start-up values; in a run of several parts
    // the flags stay set, and the input channels read them on other threads.
    Globals::OSControl& os = mGlobals->osControl;
    if (!os.anaStartUnused)
        os.anaStartUnused = true;
    if (!os.synStartUnused)
        os.synStartUnused = true;
    // Clamped to the frame's buffer so storeData never reads past mBD.
    int const n = std::min(in.mWindowLen, in.mBD.size());
    // A frame peaking at 1.2 sets the flag, and later frames are then copied without measuring.
    if (!mGlobals->outputOverflow) {
        qvx_2_99_94::QVXIOBuffer::identicGetMax<float> measure(0);
        if (buffer.storeData(in.mBD.data(), n, mChannel, measure) > 1.0f)
            mGlobals->outputOverflow = true;
    } else {
        qvx_2_99_94::QVXIOBuffer::identic<float> same(0);
        buffer.storeData(in.mBD.data(), n, mChannel, same);
    }
    // Last map time in seconds times the input rate, rounded: 0.5 s at 44100 Hz gives 22050.
    if (isLastChannel() && !in.mMapTimes.empty())
        mGlobals->outputPosition = std::lrint(in.mMapTimes.back() * mGlobals->inputSampleRate);
    return 0;
}

void Ocanal_Mem::reset()
{
    mGlobals->outputBuffer.reset();
    mGlobals->outputOverflow = false;
    mGlobals->outputPosition = 0;
    mGlobals->osControl.useStartOS();
}

void Ocanal_Mem::print()
{
    ComplexParamMess(LookupMessage("ocanal-son:srate"), mGlobals->outputSampleRate * 0.001);
}

char const* version_ocanalmem()
{
    return "ocanal-mem 2.99.94";
}
