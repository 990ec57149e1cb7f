/*
 * connect gives the module its own output frame cloned from its input, and run copies the input
 * into that frame at each step, returning -1 once the copy is marked ended.
 */
#include "framework/VoidModule.h"

#include "framework/DataFrame.h"
#include "grelm/LangMessages.h"

VoidModule::VoidModule(Globals* globals, int channel, int track) : Module(globals, 0, 0, channel, track) {}

DataFrame* VoidModule::connect(DataFrame* input)
{
    mOutput = input->clone();
    mOutput->mWriter = this;
    Module::connect(input);
    return input;
}

int VoidModule::run(bool)
{
    mOutput->assignTo(*mInput);
    return mOutput->mEndOfData ? -1 : 0;
}

void VoidModule::print()
{
    ComplexMessage(LookupMessage("module:name"), "shortcut");
}
