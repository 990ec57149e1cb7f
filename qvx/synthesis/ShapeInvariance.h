#pragma once

// Shape-invariant phases of a frame: the delay of the search (or the one the
// shape master published) is applied to the analysis phases, transient bins
// are moved back so that they keep their place, and the phase tracks are
// rebuilt by decoding the frame's frequencies with that delay, blended with
// a second candidate's where the search kept one. What the next search
// compares against (sinusoid spectrum, magnitudes) is kept.

#include <vector>

#include "fft/SWindow.h"
#include "framework/ShapeDelayInfo.h"
#include "grelm/GrelmVector.h"
#include "grelm/VectorRange.h"
#include "grelm/random.h"
#include "synthesis/MappedSinSpectrum.h"
#include "synthesis/ShapeDelaySearch.h"
#include "synthesis/SynthDecodeContext.h"
#include "synthesis/SynthFrame.h"

class ShapeInvariance {
public:
    using FloatVector = grelm::Container::GrelmVector<float>;
    using SinSpectrum = MappedSinSpectrum::Spectrum;

    // The channel's memories that the preparation reads and rebuilds.
    struct Memories {
        // The running phases of the sinusoids, and the phase track rebuilt beside them.
        FloatVector& lastSinPhase;
        FloatVector& phaseWork;
        // The sinusoid spectrum kept for the next search, and its last bin.
        SinSpectrum& lastSinSpectrum;
        int& lastSinBin;
        MappedSinSpectrum& mapped;
    };

    // The search's jitter draws from the channel's random source.
    explicit ShapeInvariance(grelm::random::rand48& random) : mSearch(random) {}

    // The search's tables and the frame that rebuilds the phase tracks
    // (oversampled fftSize); main thread, at connect.
    void setup(std::vector<SWindow> const& windows, int fftSize, double sampleRate);
    void reset();

    // The search for the frame; the second candidate's phases are dropped.
    bool search(ShapeDelaySearch::Frame const& frame, bool search);
    // The displacement to decode the frame in with (window index win,
    // nominal displacement, last sinusoid bin L): the published record when
    // it is valid, else a search, applied to the frame's phases and the
    // phase tracks; decode is what decoding the channel's frames needs.
    double prepare(DataFrame& in, int win, double nominal, bool transient, int L, Memories const& memories,
                   SynthDecodeContext& decode, ShapeDelayInfo const& published);
    // The search's view of a frame and the channel's memories.
    static ShapeDelaySearch::Frame searchFrame(DataFrame const& in, int win, double nominal, bool transient, int L,
                                               Memories const& memories);
    // Moves phase track a towards track b by the weight w.
    void blendPhases(grelm::Container::VectorRange<float>& a, grelm::Container::VectorRange<float> const& b,
                     double w);

    ShapeDelaySearch& delaySearch() { return mSearch; }
    ShapeDelaySearch const& delaySearch() const { return mSearch; }
    // The analysis phases of the second candidate, while one is kept.
    FloatVector& altAnaPhase() { return mAltAnaPhase; }
    // The second candidate's phase track.
    FloatVector const& altPhase() const { return mAltPhase; }
    SynthFrame& shapeFrame() { return mShapeFrame; }
    SynthFrame const& shapeFrame() const { return mShapeFrame; }

private:
    // The frame's phases moved by the delay found, or its bins restarted.
    void applyDelay(DataFrame& in, Memories const& memories, bool transient);
    // The phase tracks decoded from the frame's frequencies with the delay
    // (and the second candidate's), blended.
    void rebuildTracks(DataFrame& in, Memories const& memories, SynthDecodeContext& decode, int L);
    // The sinusoid spectrum and amplitudes the next search compares against.
    void keepForNextSearch(DataFrame const& in, Memories const& memories, int L);

    ShapeDelaySearch mSearch;
    SynthFrame mShapeFrame{SynthFrame::Allocator{}};
    FloatVector mAltAnaPhase;
    FloatVector mAltPhase;
    // The wrapped differences of two phase tracks being blended.
    FloatVector mPhaseGap;
    int mFftSize = 0;
};
