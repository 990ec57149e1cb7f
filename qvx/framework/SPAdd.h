#pragma once

// Spectral addition: out = c0 * in1 + c1 * in2 over two complex spectra.

#include "framework/MixerModel.h"

class SPAdd : public MixerModel {
public:
    int fct_read(Module_Mixer* mixer) override;
    void fct_print(Module_Mixer* mixer) override;
    int fct_copy(Module_Mixer* mixer) override;
    int fct_interpol(Module_Mixer* mixer) override;
    int fct_ad(Module_Mixer* mixer, DataFrame* in1, DataFrame* in2, DataFrame* out) override;
};

struct Globals;
struct Parametres;
class Module_Mixer;

// A null file keeps the coefficients of the parameters.
Module_Mixer* new_spadd(Globals* globals, char const* file, Parametres* params, int channel);
char const* version_mixer_add();
