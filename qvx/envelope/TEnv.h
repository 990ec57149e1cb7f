#pragma once

// The true-envelope analysis method ("tenv" and "tenv_inv"): the whole
// phase-vocoder analysis runs with its envelope stage in analysis-only mode,
// which leaves each frame's log envelope (and its minimum phase) in the
// output frame; this method turns it into linear amplitudes of the envelope
// or of its inverse and gives out either the envelope's cepstrum or the line
// spectral frequencies of an all-pole model fitted to it.

#include "analysis/Fft.h"
#include "grelm/cplx.h"

class Module;
struct Globals;

class TEnv : public Fft {
public:
    // Coefficient kinds of the output frame.
    static constexpr int kCepstrumKind = 3;
    static constexpr int kLsfKind = 4;

    TEnv(Module_Analyseur* owner, int channel);
    ~TEnv() override;

    void init(ParametresAnalyseur* params) override;
    int run_analysis(DataFrame* in, DataFrame* out) override;
    DataFrame* fct_connect(Module_Analyseur* module, DataFrame* in) override;

    int mInverse = 0;
    bool mCoefficientOutput = false;
    bool mLsfOutput = false;
    int mLsfOrder = 44;
    int mLsfMethod = 1;
    Vector<float> mPower;
    Vector<grelm::grelm_cplx_class::cplx<double>> mPacked;
    Vector<double> mAutocorrelation;
    Vector<double> mArCoefficients;
    Vector<double> mLsf;
    Vector<double> mStartP;
    Vector<double> mStartQ;

private:
    void lineSpectralFrequencies(AnaFrame& frame);
    void cepstrum(AnaFrame& frame);
};

Module* new_tenv(ParametresAnalyseur* params, Globals* globals, int channel, int track);

char const* version_analyse_tenv();
