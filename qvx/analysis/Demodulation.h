#pragma once

// The flattening of a modulated frame before its voiced/unvoiced cut-off is
// estimated: a partial whose pitch or level moves within the window smears
// its peak, and classification then takes it for noise. With "-vu_dem" the
// frame's windowed samples are flattened (amplitude: divided by their linear
// level trend; frequency: resampled along the frame's F0 track so that the
// pitch holds still) and re-analysed into a copy of the frame, on which the
// analysis then classifies and estimates the cut-off.

#include <memory>

#include "analysis/AnaFrame.h"
#include "framework/DataFrame.h"

class Module;
class Module_Resampler;
struct Globals;
namespace libfft {
class PlanCaches;
}

class Demodulation {
public:
    struct Params {
        // Bit 1: frequency, bit 2: amplitude demodulation (0: none).
        int mode = 0;
    };

    Demodulation();
    ~Demodulation();

    // The resampler of frequency demodulation is made with the first mode that asks for any.
    void setParams(Params const& params, Globals* globals, int channel);
    Params const& params() const { return mParams; }
    // Whether frames are demodulated at all: the analysis then hands every
    // frame's windowed samples over (takeSamples).
    bool active() const { return mResampler != nullptr; }

    // The buffers of a track's frames of fftSize points, made once so that
    // demodulating a frame allocates nothing; the plans stay the analysis'.
    void setup(Module* writer, DataFrame const* input, Globals* globals, int track, double sampleRate, int fftSize,
               int code, libfft::PlanCaches const& plans);
    // The windowed samples of the frame being analysed.
    void takeSamples(DataFrame const& input) { mSamples->assignTo(input); }
    bool hasSamples() const { return mSamples && mSamples->mBD.size() > 0; }

    // Flattens the frame's samples and re-analyses them into reanalysed();
    // false when nothing was flattened. Frequency demodulation applies to an
    // F0 track that moves by less than frequencyLimit Hz.
    bool process(AnaFrame const* frame, float frequencyLimit);
    AnaFrame& reanalysed() { return mReanalysed; }
    AnaFrame const& reanalysed() const { return mReanalysed; }

    // The steps of process.
    bool frequencyApplies(AnaFrame const* frame, float frequencyLimit) const;
    bool amplitudeDemodulate(DataFrame& buffer) const;
    bool extendWithWindow(DataFrame& buffer) const;
    void frequencyDemodulate(AnaFrame const* frame, DataFrame& buffer);
    void reanalyse(AnaFrame const* frame, DataFrame const& samples, int count);

    Module_Resampler const* resampler() const { return mResampler.get(); }
    DataFrame const* samples() const { return mSamples.get(); }

private:
    Params mParams;
    Globals* mGlobals = nullptr;
    int mTrack = 0;
    double mSampleRate = 0.0;
    int mFftSize = 0;
    libfft::PlanCaches const* mPlans = nullptr;
    std::unique_ptr<Module_Resampler> mResampler;
    // The frame's windowed samples, the resampler's input.
    std::unique_ptr<DataFrame> mSamples;
    // The flattened samples, and their analysis.
    DataFrame mFlattened;
    AnaFrame mReanalysed;
};
