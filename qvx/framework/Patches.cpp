/*
 * Builds and edits module patches. Modules are pushed to and popped from the end. add_patch joins
 * two patches through a mixer that reads the last module of each and writes a fresh connection of
 * the same size. The rest prints patches and turns tracing on or off.
 */
#include "framework/Patches.h"

#include <exception>

#include "framework/Connexion.h"
#include "grelm/LangMessages.h"
#include "framework/Module_Mixer.h"

Module_Patch* new_patch(Module* head)
{
    try {
        return new Module_Patch(head);
    } catch (std::bad_alloc const& e) {
        MessageDie(LookupMessage("general:bad_alloc"), "new_patch", e.what());
    }
}

Module_Patch* push_module(Module_Patch* patch, Module* m)
{
    if (patch->mTrace)
        ComplexWarning(LookupMessage("patch:pushtrace"), m->mName);
    // Male modules are refused with a warning and leave the patch unchanged.
    if (m->mKind == MODULE_MALE) {
        ComplexWarning("\n*** WARNING: %s\n", LookupMessage("patch:nothead"));
        return patch;
    }
    patch->push_back(m);
    return patch;
}

Module_Patch* pop_module(Module_Patch* patch)
{
    if (patch->mTrace)
        ComplexMessage("\n%s\n", LookupMessage("patch:poptrace"));
    // Popping an empty patch does nothing; mCount is kept in step with mModules.
    if (patch->mCount != 0) {
        patch->mModules.pop_back();
        --patch->mCount;
    }
    return patch;
}

Module_Patch* add_patch(Module* mixer, Module_Patch* left, Module_Patch* right, bool leftAlreadyAppended)
{
    if (!mixer || (mixer->mType & 0xf00) != 0x300)
        MessageDie("\n*** ERROR: %s\n", LookupMessage("patch:nomixer"));
    if (left->mCount == 0 || right->mCount == 0)
        MessageDie("\n*** ERROR: %s\n", LookupMessage("patch:mix_patch_empty"));
    Module* r = right->mModules.back().get();
    Module* l0 = left->mModules.front().get();
    Module* ln = left->mModules.back().get();
    // Both ends must match because the mixer's output is sized from the right end's limit.
    if (r->mOutput->mConnLimit != ln->mOutput->mConnLimit)
        MessageDie("\n*** ERROR: %s\n", LookupMessage("patch:outsizedifferent"));
    auto* mix = static_cast<Module_Mixer*>(mixer->matchesType(Module_Mixer::mMixerID));
    if (!mix)
        MessageDie(LookupMessage("general:dynamiccast"), "add_patch", "Mixer");

    // One new header joins the right end's output to the left patch's first input, replacing the
    // right end's old header.
    auto* shared = new FrameHeaderBase();
    delete r->mHeaderOut;
    r->mHeaderOut = shared;
    l0->mHeaderIn = shared;

    // The right end feeds the first input and the left end the second; the mixer is registered as
    // a reader of both.
    mix->mInput = r->mOutput;
    mix->mInput2 = ln->mOutput;
    r->mOutput->mReaders.push_back(mix);
    ln->mOutput->mReaders.push_back(mix);

    mix->mKind = MODULE_TWO_INPUTS;
    // For a size of 1026, the spectrum length is 1024 and at 44100 Hz each bin is about 43.07 Hz
    // wide.
    int const size = r->mOutput->mConnLimit;
    delete mix->mOutput;
    mix->mOutput = new_connexion(size, 0, true, DataFrame::Allocator());
    mix->mOutput->mWriter = mix;
    mix->mOutput->mSampleRate = r->mOutput->mSampleRate;
    mix->mSpectrumLength = size - 2;
    mix->mBinWidth = r->mOutput->mSampleRate / (size - 2);
    mix->mTrack = 0;

    // The right patch ends up holding the left patch and then the mixer, and is returned.
    if (!leftAlreadyAppended)
        right->push_back(left);
    right->push_back(mixer);
    return right;
}

void print_patch(Module_Patch* patch)
{
    static char const dashes[] = "---------------------------------------------------";
    ComplexMessage("\n%s\n", dashes);
    for (refcnt_ptr<Module> const& m : patch->mModules)
        m->print();
    ComplexMessage("\n\n%s\n", dashes);
}

void set_trace(Module_Patch* patch)
{
    patch->mTrace = true;
}

void unset_trace(Module_Patch* patch)
{
    patch->mTrace = false;
}

char const* version_patch()
{
    return "patch 2.99.94";
}
