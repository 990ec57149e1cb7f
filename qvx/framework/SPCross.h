#pragma once

// Cross synthesis of two amplitude/frequency spectra: weighted amplitudes
// with a power term of their product, weighted frequencies, and the phase
// locks of whichever input dominates the frequency weights.

#include "framework/MixerModel.h"
#include "grelm/ParameterHandler.h"

class SPCross : public MixerModel {
public:
    int fct_read(Module_Mixer* mixer) override;
    void fct_print(Module_Mixer* mixer) override;
    int fct_copy(Module_Mixer* mixer) override;
    int fct_interpol(Module_Mixer* mixer) override;
    int fct_ad(Module_Mixer* mixer, DataFrame* in1, DataFrame* in2, DataFrame* out) override;

    float mPsScale = 0.3f;
    ParameterHandler<false> mAmpExponent;
};

struct Globals;
struct Parametres;
class Module_Mixer;

// coefficients: null (constants), a slot list "@c0,c1,c2,c3,c4@" or a coefficient file.
Module_Mixer* new_cross(Globals* globals, char const* coefficients, Parametres* params, int channel);
void crossMix(DataFrame const* in1, DataFrame const* in2, DataFrame* out, float c0, float c1, float c2, float c3,
              float c4, float exponent, float psScale);
char const* version_mixer_cross();
