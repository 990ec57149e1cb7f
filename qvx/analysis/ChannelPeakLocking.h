#pragma once

// The phase alignment of a group of channels ("-icps"): where a peak below
// the limit frequency is shared by two channels of the group (both have it
// at the same bin, each inside the other's peak region), the weaker
// channel's bins around it follow the stronger channel's phase at
// resynthesis, which keeps the image of a source between the channels
// steady. The loudest channel of each frame position becomes the shape
// master of the synthesis.

#include <string>

#include "analysis/AnaFrame.h"
#include "grelm/GrelmVectorDC.h"
#include "grelm/Indices.h"

struct Globals;

class ChannelPeakLocking {
public:
    template <class T>
    using VectorDC = grelm::Container::GrelmVectorDC<T>;

    struct Params {
        // The highest frequency aligned (Hz; 0: none).
        double maxFrequency = 0.0;
        // The channels of the group, every channel when none is named.
        VectorDC<int> channels;
        // Shape invariance: the channel with the larger low band leads.
        bool shapeInvariance = false;
    };

    // A peak of one channel.
    struct PeakId {
        int channel = 0;
        int bin = 0;
    };

    // Refuses a channel list outside the run's channels.
    void setParams(Globals const& g);
    Params const& params() const { return mParams; }
    // The bins aligned for an FFT of fftSize points; none unless the run
    // has two channels analysed together. Room for every channel's frame.
    void setup(Globals const& g, int fftSize, double sampleRate);
    // Frame positions carry no state across a reset.
    void reset() {}

    // The number of bins aligned from 0 (0: the stage is off).
    int bins() const { return mBins; }
    bool active() const { return mBins >= 1; }

    // Aligns the frames of one frame position, one per channel.
    void process(VectorDC<AnaFrame*> const& frames);

    // Aligns the peaks of channels a and b below bin limit.
    void pairChannels(VectorDC<AnaFrame*> const& frames, int a, int b, int limit);
    // The slave's unlocked bins of the range follow the master's phase.
    void syncPhaseStereoPeaks(grelm::grelm_indices::Range<int> const& bins, PeakId const& master,
                              PeakId const& slave, VectorDC<AnaFrame*> const& frames);

private:
    Params mParams;
    int mBins = 0;
};
