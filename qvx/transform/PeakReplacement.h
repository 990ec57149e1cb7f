#pragma once

// Rebuilds the harmonics of a voiced frame that an envelope change left
// missing or too weak, from a strong neighbour's lobe moved to the harmonic,
// scaled to the target and phased by the pulse model of the harmonics. It
// works on the tables that the channel's PeakProcessor keeps from frame to
// frame, so a replacement is made for each frame and holds nothing itself.

#include "analysis/PeakProcessor.h"

class DataFrameAna;

class PeakReplacement {
public:
    template <class T>
    using Vector = PeakProcessor::Vector<T>;

    explicit PeakReplacement(PeakProcessor& peaks);

    // Rebuilds the harmonics below the voiced/unvoiced cut-off whose peaks are
    // missing, too weak for the target amplitudes (one per bin) or forced by
    // "-vu_repset". The phase vector, the integer and the three flags are not read.
    void replacePeaks(DataFrameAna* frame, bool prewarp, Vector<float> const& target,
                      Vector<float> const& relativePhases, int, bool, bool, bool);
    // The offset, in the unit of span, at which the harmonics' phases line
    // up best: 41 candidates across -span..span, refined by a parabola near
    // a clear minimum.
    double getPulsRefTime(Vector<float> const& phases, Vector<float> const& frequencies, Vector<float> const& weights,
                          double span, int first);

private:
    // The numbered steps of replacePeaks.
    void findHarmonicLobes(DataFrameAna const* frame, float vuf, double F0);
    void chooseDonors(Vector<float> const& target, float s, double F0);
    bool pulseReference(DataFrameAna const* frame, double F0, double& T);
    void replaceHarmonic(DataFrameAna* frame, int k, Vector<float> const& target, double T);
    void bridgeReplacedLobes(DataFrameAna* frame);
    void storeFramePhase(DataFrameAna const* frame);
    bool isForcedHarmonic(int number) const;

    PeakProcessor& mPeaks;
    PeakProcessor::Replacement& mTables;
};
