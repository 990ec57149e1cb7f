#pragma once

// Phase alignment across channels: the low bins of the channels of a group
// keep the phase differences between channels that the analysis measured, so
// that a stereo image survives the stretch. Every channel leaves its newest
// frame waiting with the differences it needs; once all have, the last
// channel's module aligns the group, channel by channel.

#include <span>

#include "grelm/GrelmVector.h"
#include "grelm/GrelmVectorDC.h"
#include "synthesis/PendingAlignment.h"

class SynthFrame;

class InterChannelPhaseSync {
public:
    using ChannelList = grelm::Container::GrelmVectorDC<int>;
    using FloatVector = grelm::Container::GrelmVector<float>;

    struct Params {
        // The channels of the group, from 0.
        ChannelList channels;
        // The bins up to this frequency are aligned (0: none).
        double maxFrequency = 0.0;
    };

    // One channel of the group: its waiting frame, its running phases and
    // what the frame's decoding left for the alignment.
    struct Member {
        SynthFrame& frame;
        FloatVector& runningPhase;
        PendingAlignment const& pending;
    };

    void setParams(Params const& params) { mParams = params; }
    Params const& params() const { return mParams; }
    // The bins aligned at this FFT size: none unless the run has two
    // channels whose analysis does not synchronise them itself.
    void setup(int fftSize, double sampleRate, int channelCount, bool analysisSynchronises);
    void reset() {}
    // What this channel's newest frame left for the alignment.
    PendingAlignment& pending() { return mPending; }
    // How many low bins are aligned (0: the stage is off).
    int bins() const { return mBins; }

    // Member a's phases take their differences to each later member (and
    // those members' phases theirs back), then its bins locked to aligned
    // bins follow; the members before a are done.
    void alignChannel(int a, std::span<Member const> group) const;
    // The locked bins of a frame that hang on bins aligned across channels.
    static void followAlignedBins(PendingAlignment const& pending, FloatVector& phase);

    // The channels that synchronise phases across channels for a run of
    // channelCount channels: an empty list with a positive frequency on two
    // channels means both; a channel outside the run is refused.
    static ChannelList checkedChannels(ChannelList list, double freq, int channelCount);

private:
    Params mParams;
    int mBins = 0;
    PendingAlignment mPending;
};
