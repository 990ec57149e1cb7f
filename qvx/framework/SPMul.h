#pragma once

// Spectral multiplication: product of the amplitudes and sum of the phases
// ("mul"), or only the amplitudes ("amul") or only the phases ("pmul").

#include "framework/MixerModel.h"

class SPMul : public MixerModel {
public:
    void fct_print(Module_Mixer* mixer) override;
    int fct_ad(Module_Mixer* mixer, DataFrame* in1, DataFrame* in2, DataFrame* out) override;
};

struct Globals;
struct Parametres;
class Module_Mixer;

// The text is only recorded; the coefficients are not used.
Module_Mixer* new_spmul(Globals* globals, char const* text, Parametres* params, int channel);
char const* version_mixer_mul();
