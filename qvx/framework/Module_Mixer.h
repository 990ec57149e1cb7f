#pragma once

// The module that joins two branches of a patch. Only what joining the
// branches needs lives here so far: its identity and the transform size
// that add_patch records; mixing itself comes with the mixing models.

#include "framework/Module.h"

class MixerModel;

class Module_Mixer : public Module {
public:
    static ModuleID mMixerID;

    Module_Mixer(Globals* globals, int type, int channel);

    Module* matchesType(ModuleID const& id) override;

    MixerModel* mModel = nullptr;
    int mSpectrumLength = 0;
    double mBinWidth = 0;
    double mCurrentTime = 0;
};
