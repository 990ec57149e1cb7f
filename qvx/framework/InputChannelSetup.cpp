/*
 * Input-channel set-up helpers that change the run's shared settings in place: the analysis FFT
 * size, the default output description in Globals with the channel count it implies, and a track's
 * voiced/unvoiced curves with the flag that asks the run to estimate the limit. readVufFile needs
 * channel 0 of a track to be read before its other channels, since only that call loads the curves
 * the others map themselves into.
 */
#include "framework/InputChannelSetup.h"

#include <bit>
#include <string>

#include "framework/Globals.h"
#include "framework/ParametresAnalyseur.h"
#include "framework/ParametresCanal.h"
#include "grelm/LangMessages.h"
#include "grelm/MBPF.h"
#include "grelm/QVXError.h"

void fitFftSizeToWindow(ParametresAnalyseur& analysis, int windowLength, int shownLength)
{
    // A size that already covers the window is kept, and the oversampling factor is then left
    // unused.
    if (analysis.fftSize >= windowLength)
        return;
    // Smallest power of two not below windowLength: 1000 gives 1024, and 1024 stays 1024.
    int size = 1;
    while (size < windowLength)
        size *= 2;
    int const before = analysis.fftSize;
    if (analysis.fftSizeFactor > 0) {
        // The option parser bounds the exponent by itself; a long window
        // leaves less room before the size stops fitting an int.
        int const room = kLargestFftSizeExponent - (std::bit_width(static_cast<unsigned>(size)) - 1);
        // bit_width minus one is the exponent of the power of two, so a size of 1024 gives 10 and
        // leaves the largest exponent less 10 for the factor.
        if (analysis.fftSizeFactor > room) {
            std::string text;
            CreateMessageString(text, LookupMessage("leccmd:parameterranged"), 0.0, static_cast<double>(room),
                                "-Np", static_cast<double>(analysis.fftSizeFactor));
            throw qvx_2_99_94::ParameterError("fitFftSizeToWindow::\n", text, -1);
        }
        size <<= analysis.fftSizeFactor;
        // Cleared so that a later call does not multiply the size again.
        analysis.fftSizeFactor = 0;
    } else if (analysis.fftSizeFactor < 0) {
        ComplexWarning(LookupMessage("leccmd:Mtoobig"), shownLength, before, size);
    }
    analysis.fftSize = size;
}

void setDefaultOutputFile(Globals& g, ParametresCanal& p, bool oneChannel)
{
    Globals::DefaultOutputFile& out = g.defaultOutputFile;
    out.description = "Default Output SoundFile Parameters";
    if (oneChannel) {
        out.layout = 1;
        p.channelCount = 1;
    } else {
        p.channelCount = g.channels;
        // Channel counts other than 1, 2 and 4 all share layout 5.
        out.layout = g.channels == 4 ? 4 : g.channels == 2 ? 2 : g.channels == 1 ? 1 : 5;
    }
    out.sampleType = 0;
    out.bytesPerSample = 4;
    out.reserved = 0;
    out.fileName = "-";
}

void readVufFile(Globals& g, MBPF& curves, char const* name, int channel)
{
    if (channel == 0) {
        curves.initFromFileOrConst(name);
        if (curves.mTimes.empty() || curves.mTimes[0].empty())
            MessageDie(LookupMessage("icanal:vuffilereaderror"), name, -1);
    }
    curves.addChannelToMap(channel);
    // The check is made only when the file gave one curve shared by all channels; the slot is
    // looked up in the channel map rather than taken as 0.
    if (curves.mTimes.size() == 1) {
        int const slot = curves.mChannelMap[channel];
        if (curves.mTimes[slot].size() == 1 && curves.mValues[slot][0] < 0)
            g.vufEstimated = true;
    }
}
