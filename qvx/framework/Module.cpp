/*
 * Base behaviour shared by every module. A module owns its output frame and output header and
 * deletes them in the destructor; its inputs belong to other modules. The defaults cover identity
 * checks, connection to an input frame, and the printed description of a module's branch and
 * connection state.
 */
#include "framework/Module.h"

#include "framework/DataFrame.h"
#include "grelm/LangMessages.h"

Module::Module(Globals* globals, int type, int outCode, int channel, int track)
    : mGlobals(globals), mType(type), mOutCode(outCode), mChannel(channel), mTrack(track)
{
}

Module::~Module()
{
    delete mOutput;
    mOutput = nullptr;
    delete mHeaderOut;
    mHeaderOut = nullptr;
}

Module* Module::matchesType(ModuleID const&)
{
    // The base class has no identity of its own, so each derived class answers for its own ID.
    return nullptr;
}

void Module::print()
{
    if (mBranch == 2)
        ComplexMessage("\n%s\n", LookupMessage("module:endbranch"));
    else if (mBranch == 1)
        ComplexMessage("\n%s\n", LookupMessage("module:startbranch"));
    if (mConnected == 0)
        ComplexMessage("\n%s\n", LookupMessage("module:unconnected"));
    else if (mConnected == 1)
        ComplexMessage("\n%s\n", LookupMessage("module:connected"));
}

DataFrame* Module::connect(DataFrame* input)
{
    mConnected = 1;
    input->mReaders.push_back(this);
    // A female module keeps the sample rate of its output; the other kinds take the sample rate of
    // the input.
    if (mKind != MODULE_FEMALE && mOutput)
        mOutput->mSampleRate = input->mSampleRate;
    if (mTrace)
        ComplexWarning(LookupMessage("module:trace"), mName, "left");
    mInput = input;
    // Returning the input itself passes it through, so the next module reads the same frame.
    return input;
}

void Module::info()
{
    static char const* const kinds[] = {"module:hetero", "module:bi", "module:male", "module:female"};
    ComplexParamMess(LookupMessage("module:name"), mName);
    // Kinds outside 0 to 3, MODULE_TWO_INPUTS among them, are shown as unknown.
    char const* kind = (mKind >= 0 && mKind <= 3) ? kinds[mKind] : "module:unknown";
    ComplexParamMess(LookupMessage("module:sex"), LookupMessage(kind));
}

void module_set_trace(Module* m)
{
    m->mTrace = true;
}

void module_unset_trace(Module* m)
{
    m->mTrace = false;
}

void clear_output(Module* m)
{
    m->mOutput->clearData();
}

char const* version_module()
{
    return "module 2.99.94";
}
