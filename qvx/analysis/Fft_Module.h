#pragma once

// The step between a channel's input and its analysis: windows each frame of
// samples, transforms it and emits one FftFrame with exactly the spectra its
// readers asked for through the track's request word (windowed signal,
// complex spectrum with and without the window position's phase trend,
// amplitude/phase, frequency, reassignment terms). In pass-through mode the
// input is already an FFT frame whose missing spectra are completed.

#include "fft/PlanCaches.h"
#include "framework/Module.h"
#include "grelm/GrelmVector.h"

class FftFrame;
class SWindow;
struct ParametresAnalyseur;

class Fft_Module : public Module {
public:
    // Bits of the request word.
    enum RequestBits : int {
        kSignal = 1 << 0,
        kComplex = 1 << 1,
        kAmp = 1 << 2,
        kPhase = 1 << 3,
        kFreq = 1 << 4,
        kTimeReass = 1 << 5,
        kTimeReassEnergy = 1 << 6,
        kFreqReass = 1 << 7,
        kComplexTrend = 1 << 8,
        kSignalScaled = 1 << 9,
    };

    Fft_Module(Globals* globals, int channel, int track, ParametresAnalyseur& params, bool passThrough);
    ~Fft_Module() override;

    int run(bool newInput) override;
    void print() override;
    DataFrame* connect(DataFrame* input) override;
    void reset() override;

    // The transforms of one frame: X into the chosen store, then the
    // reassignment terms that are asked for.
    void calcSpecs(SWindow const& window, DataFrame const& input, FftFrame& output, bool timeReassign,
                   bool freqReassign, bool timeEnergy);

    int fftSize() const { return mFftSize; }
    bool firstFrame() const { return mFirstFrame; }

private:
    struct Flags;
    Flags decode(DataFrame const& input) const;
    void emitSilence(FftFrame& out, Flags const& f, int windowLength);
    void passThrough(FftFrame& out, Flags const& f, int windowLength);
    void analyse(FftFrame& out, Flags const& f, SWindow const& window);
    void finish(FftFrame& out);
    float* windowedInput(SWindow const& window, DataFrame const& input, float const* shape);
    // No part and no bin magnitude of the packed spectrum of size n passes the largest float.
    static bool spectrumInRange(float const* X, int n);

    int mFftSize;
    bool mPassThrough;
    libfft::PlanCaches mPlans;
    bool mFirstFrame = true;
    grelm::Container::GrelmVector<float> mPrevPhase;
    // Time signals and spectra of the extra transforms, n + 2 floats each.
    grelm::Container::GrelmVector<float> mWork;
    grelm::Container::GrelmVector<float> mWorkSpec;
    // Where X went this frame (n + 2 floats, the last two 0).
    float* mX = nullptr;
};

// The module of a channel's patch for its window kind; a construction failure is fatal.
Module* new_raw_fft(Globals* globals, int channel, int track, ParametresAnalyseur& params, bool passThrough);

char const* version_raw_fft();

// The smallest power of two that is at least 2 and at least the request; a
// request beyond 2^30 has none and is fatal.
int rawFftSize(int requested);
