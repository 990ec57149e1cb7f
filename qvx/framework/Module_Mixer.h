#pragma once

// The module that joins two branches of a patch: it reads the spectral
// output of both and writes one spectrum that combines them. The frame
// protocol (end of data, silence, representations, header) is handled
// here; the combination itself is the mixing model's (addition, cross
// synthesis, multiplication). add_patch sets the inputs and the output.

#include <vector>

#include "framework/Module.h"

class MixerModel;
struct Parametres;

class Module_Mixer : public Module {
public:
    static ModuleID mMixerID;

    // The mixer kinds, as the graph builder names them.
    static constexpr int kCross = 768;
    static constexpr int kAdd = 769;
    static constexpr int kMul = 770;
    static constexpr int kAmpMul = 786;
    static constexpr int kPhaseMul = 802;

    Module_Mixer(Globals* globals, int type, int channel);
    ~Module_Mixer() override;

    Module* matchesType(ModuleID const& id) override;
    int run(bool newInput) override;
    void print() override;
    DataFrame* connect(DataFrame* input) override;

    // Coefficient i of c0 ... c4.
    float& coefficient(int i);

    MixerModel* mModel = nullptr;
    int mSpectrumLength = 0;
    double mBinWidth = 0;
    double mCurrentTime = 0;
    float mAmpConst1 = 1;
    float mAmpConst2 = 0;
    float mPhaseConst1 = 1;
    float mPhaseConst2 = 0;
    float mCrossFactor = 0;
    std::vector<int> mCoefSlots;

private:
    // Brings an input to the representation the mixer works in, in place.
    void prepareAdd(DataFrame& in);
    void prepareMul(DataFrame& in, bool first);
};

// The common part of every mixer: kind and coefficients from the parameters.
Module_Mixer* new_mixer(Globals* globals, Parametres* params, int channel);
void print_amp_coeffs(Module_Mixer* mixer);
void print_phase_coeffs(Module_Mixer* mixer);
void print_cross_coeff(Module_Mixer* mixer);
char const* version_mixer();
