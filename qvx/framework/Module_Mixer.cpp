#include "framework/Module_Mixer.h"

ModuleID Module_Mixer::mMixerID;

Module_Mixer::Module_Mixer(Globals* globals, int type, int channel) : Module(globals, type, 0, channel, 0)
{
    mKind = MODULE_TWO_INPUTS;
}

Module* Module_Mixer::matchesType(ModuleID const& id)
{
    return &id == &mMixerID ? this : nullptr;
}
