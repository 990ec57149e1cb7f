#pragma once

// The LPC analysis method ("lpc" and "lpc_inv"): each frame of samples gives
// the prediction polynomial A of an all-pole model, and the output frame
// holds per bin the amplitude and phase of the envelope 1/A (with the
// prediction gain) or of the whitening filter A, optionally with the
// coefficients. The envelope scaling comes from the channel's envelope
// processor, which the transformation library above this one makes; a run
// that asks for scaling where none can be made is refused naming it.

#include <atomic>
#include <memory>

#include "analysis/AnalysisMethod.h"
#include "grelm/GrelmVector.h"
#include "grelm/GrelmVectorDC.h"
#include "grelm/ParameterHandler.h"

class Module;
class SWindow;
struct Globals;
namespace qvx_internal {
class EnvelopeStage;
}

class Lpc : public AnalysisMethod {
public:
    Lpc(Module_Analyseur* module, int channel);
    ~Lpc() override;

    void init(ParametresAnalyseur* params) override;
    int run_analysis(DataFrame* in, DataFrame* out) override;
    DataFrame* fct_connect(Module_Analyseur* module, DataFrame* in) override;
    void fct_print(Module_Analyseur* module) override;
    void reset() override;

    Module_Analyseur* mModule;
    int mChannel;
    int mWindowSize = 0;
    bool mTrueLpc = false;
    bool mCoefficientOutput = false;
    grelm::Container::GrelmVector<double> mSignal;
    grelm::Container::GrelmVector<double> mAux;
    grelm::Container::GrelmVector<double> mCoeffs;
    // The spectrum of the prediction polynomial, in place (L + 2 values).
    grelm::Container::GrelmVector<double> mPolynomialSpectrum;
    bool mWindowing = true;
    float mNormalisation = 1.0f;
    bool mInverse = false;
    ParameterHandler<false> mOrder;
    std::unique_ptr<qvx_internal::EnvelopeStage> mEnvProc;
    grelm::Container::GrelmVectorDC<float> mLogWork;

    // Once per process: a zero in the model spectrum.
    static std::atomic<bool> sZeroWarnedEnvelope;
    static std::atomic<bool> sZeroWarnedInverse;

    // Scales the output frame's envelope for a window of energy factor x.
    void scaleEnvelope(DataFrame* out, float x);

private:
    int order(DataFrame const& in) const;
    // The steps of run_analysis: the analysis window (null when the input
    // comes windowed) with the normalisation it sets; whether the input is
    // silent; the output of a silent frame; the prediction error of the
    // windowed signal's all-pole model of order p, whose coefficients it
    // leaves in mCoeffs; the coefficients in the output; and the spectrum
    // of the envelope or the whitening filter from them.
    SWindow const* analysisWindow(DataFrame const& in);
    static bool silentInput(DataFrame const& in);
    int silentOutput(DataFrame* out, int p) const;
    double predictionError(DataFrame const& in, SWindow const* window, int p);
    void writeCoefficients(DataFrame* out, int p, double gain) const;
    int modelSpectrum(DataFrame const& in, DataFrame* out, SWindow const* window, double G, double gain);
};

Module* new_lpc(ParametresAnalyseur* params, Globals* globals, int channel, int track);

char const* version_lpc();
