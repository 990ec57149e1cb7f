#pragma once

// One analysis frame decoded towards windowed output samples: the complex
// spectrum is rebuilt from whichever encoding the analysis produced, the
// window-centre phase removed, then the inverse FFT and the synthesis window
// turn it into the block that the overlap-add sums.

#include "framework/DataFrame.h"
#include "grelm/GrelmVector.h"

class Module_Synthese;
struct SynthDecodeContext;
class SynthTransform;

class SynthFrame : public DataFrame {
public:
    using FloatVector = grelm::Container::GrelmVector<float>;
    using CplxVector = grelm::Container::GrelmVector<Cplx>;

    SynthFrame(Module_Synthese* module, int winSize, int frameSize, int fftSize, double sampleRate,
               Allocator const& alloc);
    explicit SynthFrame(Allocator const& alloc);
    SynthFrame(SynthFrame const& other);
    explicit SynthFrame(DataFrame const& other);

    DataFrame* clone() const override;
    DataFrame& assignTo(DataFrame const& src) override;

    // The whole decoding, which the module conducts (Module_Synthese::decodeFrame).
    void decode(Module_Synthese* m, DataFrame* in, long long startPos, bool phaseOnly, bool use, double hop);
    // The decoding up to the spectrum: the frame takes the input's header and
    // content and the channel's running phases move on. True when it was
    // decoded for its phases only.
    bool decodeSpectrum(SynthDecodeContext& ctx, DataFrame* in, long long startPos, bool phaseOnly, bool use,
                        double hop);
    void freqtocarRedirector(Module_Synthese* m, DataFrame const& in, FloatVector& phase, bool withSync,
                             bool phaseOnly);
    void freqtocarRedirector(SynthDecodeContext& ctx, DataFrame const& in, FloatVector& phase, bool withSync,
                             bool phaseOnly);
    void decodeFreq(DataFrame const& in, grelm::Container::GrelmVectorDC<float> const& freq, FloatVector& phase,
                    double hop);
    // The same phases to the bit, four bins at a time (a spectrum whose bin
    // count less one is not a multiple of 4 takes the portable form).
    void vec_decodeFreq(DataFrame const& in, grelm::Container::GrelmVectorDC<float> const& freq, FloatVector& phase,
                        double hop);
    void mapAndPolToCarPac(DataFrame const& in, FloatVector& phase, FloatVector& tmpPhase);
    void mapAndPolToCarPac(SynthDecodeContext& ctx, DataFrame const& in, FloatVector& phase, FloatVector& tmpPhase);
    // Polar to packed complex in place over mBD; the amplitude view may alias it.
    // With a window size the window-centre phase is removed.
    void amppha_to_carpac(grelm::Container::VectorSlice<float> const& amp, FloatVector const& phase);
    void amppha_to_carpac(grelm::Container::VectorSlice<float> const& amp, FloatVector const& phase, int winSize);
    // Four bins at a time, within an ulp or two of the portable form's sines
    // and cosines; the same sizes fall back as for vec_decodeFreq.
    void vec_amppha_to_carpac(grelm::Container::VectorSlice<float> const& amp, FloatVector const& phase);
    void vec_amppha_to_carpac(grelm::Container::VectorSlice<float> const& amp, FloatVector const& phase,
                              int winSize);
    void mapBins(grelm::Container::GrelmVectorDC<int> const& binMap, CplxVector& work);
    // Closes the holes that mapping leaves: a run of bins whose complex value
    // is exactly zero between two bins that are not takes amplitudes and
    // phases on the straight lines between theirs (phases not unwrapped).
    // Leading and trailing zeros stay; DC counts as a bin, Nyquist does not.
    void fillAfterMapping();
    // Locks bins to their reference bins and restarts transient bins on
    // phase; then the spectrum, or with phaseOnly the data that the
    // alignment across channels completes later (unless skipInterChannel).
    void syncPhasesInFrame(DataFrame const& in, FloatVector& phase, bool phaseOnly, bool skipInterChannel);
    void syncPhasesInFrame(SynthDecodeContext& ctx, DataFrame const& in, FloatVector& phase, bool phaseOnly,
                           bool skipInterChannel);
    // Keeps the differences of bins aligned across channels for later (with
    // the channel, ctx.alignment) and locks the others at once; the first
    // bin that ordinary locking takes.
    int prepareInterChannelPS(SynthDecodeContext& ctx, DataFrame const& in, FloatVector& phase);
    // Inverse FFT and synthesis window of a decoded spectrum (unless silent).
    void toWindowedSamples(SynthTransform const& transform);
    // x - 2 pi n, n the integer nearest to x / 2 pi (ties to even).
    static float wrap(float x);

    // The phases to convert after the treatment of unmapped phases; without
    // randomisation they are the running phases as they are. Randomisation
    // turns the regions of noise-like bins by random angles, more above the
    // cut-off, and scales their amplitudes (this frame's) to keep the level.
    FloatVector const& post_process_unmapped_phases(DataFrame const& in, FloatVector& phase, FloatVector& tmpPhase,
                                                    FloatVector& outPhase);
    FloatVector const& post_process_unmapped_phases(SynthDecodeContext& ctx, DataFrame const& in, FloatVector& phase,
                                                    FloatVector& tmpPhase, FloatVector& outPhase);
    // Whether the frame's phases are randomised at all.
    bool needPhaseRandomization(double timeRatio, DataFrame const& in) const;
    // Region-wise randomisation: regions from a rise to the end of their
    // descent, flagged (noise) when more than half their amplitude lies on
    // flagged bins; the amount ramps from cVal at bin lo to 1 at bin hi.
    void randomize_phase_in_amppha_frame(FloatVector& phase, FloatVector& tmp,
                                         grelm::Container::VectorSlice<float>& amp, FloatVector& out,
                                         FloatVector& pred, int lo, float cVal, float sinAlpha, float belowAlpha,
                                         int hi, FloatVector const& prev,
                                         grelm::Container::GrelmVectorDC<float> const& freq, FloatVector const& gains,
                                         grelm::Container::GrelmVector<unsigned char> const& flags, float gap,
                                         bool withPred);

    Module_Synthese* mSynth = nullptr;
    int mWinSize = 0;
    int mWinIndex = 0;
    double mVuf = -1.0;
    long long mPastSamples = 0;
    long long mStartPos = 0;
    double mHop = 0.0;
    double mTimeRatio = 1.0;
    bool mUse = true;

private:
    // decodeSpectrum by the input's encoding.
    void decodeSilence(SynthDecodeContext& ctx, DataFrame const& in, bool phaseOnly);
    void decodeComplex(SynthDecodeContext& ctx, DataFrame const& in, bool phaseOnly);
    void decodePolar(SynthDecodeContext& ctx, DataFrame const& in, bool phaseOnly);
    void decodeFrequencies(SynthDecodeContext& ctx, DataFrame const& in, bool phaseOnly);
    // The running phases become the input's analysis phases.
    void takeAnalysisPhases(SynthDecodeContext& ctx, DataFrame const& in);
    void polarToPacked(grelm::Container::VectorSlice<float> const& amp, FloatVector const& phase, int winSize);
    void polarToPacked4(grelm::Container::VectorSlice<float> const& amp, FloatVector const& phase, int winSize);
    // The phase of DC and Nyquist from the frequencies (bins between untouched).
    void decodeFreqEnds(DataFrame const& in, grelm::Container::GrelmVectorDC<float> const& freq, FloatVector& phase,
                        double hop) const;
    // Whether a spectrum of M bins can go four at a time: M - 1 a multiple of 4.
    static bool fourWide(int M) { return M >= 5 && (M - 1) % 4 == 0; }
    void deriveWindowIndex();
};

char const* version_synthese_util();
char const* version_synthese_fft();
char const* version_synthframe();
char const* version_synthese_icps();
