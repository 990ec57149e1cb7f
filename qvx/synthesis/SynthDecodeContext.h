#pragma once

// What decoding a frame needs of its channel, handed to the frame with each
// call: the channel's phase memory and work space, its transform and phase
// randomiser, and where the channel stands. The frame keeps none of it, so
// that the channel conducts its decoding and the frame never reaches back;
// and none of the vectors that only decoding reads, so that a frame waiting
// for the overlap-add holds its samples and little more.

#include "grelm/GrelmVector.h"
#include "grelm/GrelmVectorDC.h"
#include "synthesis/PendingAlignment.h"
#include "synthesis/PhaseRandomizer.h"
#include "synthesis/SynthTransform.h"

struct SynthDecodeContext {
    using FloatVector = grelm::Container::GrelmVector<float>;
    using CplxVector = grelm::Container::GrelmVector<DataFrame::Cplx>;

    SynthTransform const& transform;
    PhaseRandomizer& randomizer;
    // The phases of the previous synthesis frame, replaced by the new ones.
    FloatVector& runningPhase;
    // The phases a decoding leaves beside the running ones (amplitude/phase input, randomisation).
    FloatVector& phaseWork;
    // The randomised phases that become the spectrum.
    FloatVector& outPhase;
    // A complex input in polar form.
    FloatVector& polarSpectrum;
    // The bins of a transposed frame at their new places.
    CplxVector& movedBins;
    // Where the input's bins go (bin i to i + binMap[i]); empty when they stay.
    grelm::Container::GrelmVectorDC<int>& binMap;
    // What a decoding for the phases only leaves for the alignment across channels.
    PendingAlignment& alignment;
    int fftSize;
    // The channel's first sample not yet delivered.
    long long outPos;
    bool firstFrame;
    // Frames with synchronisation data keep their analysis phases.
    bool forceOrigPhases;
    // Four bins at a time.
    bool vectorPath;
    // Samples between the centres of the last two frames with a cut-off.
    double vufGap;
};
