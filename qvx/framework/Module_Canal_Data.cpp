/*
 * Construction, teardown, type matching and rewinding shared by the analysis-data inputs; connect
 * links to nothing, and reset returns the module to its first-run state.
 */
#include "framework/Module_Canal_Data.h"

#include "framework/Globals.h"
#include "framework/ModulationState.h"
#include "framework/Module_Horloge.h"

ModuleID Module_Canal_Data::mCanalDataID;

Module_Canal_Data::Module_Canal_Data(Globals* globals, int type, int channel, int track)
    : Module_Canal_Base(globals, type, 0x100, channel, track)
{
    mKind = MODULE_MALE;
}

Module_Canal_Data::~Module_Canal_Data()
{
    // Owns the modulation state, the clock and the file; standard input is never closed.
    delete mModulation;
    if (mClock)
        delete_horloge(mClock);
    if (mFile && mFile != stdin)
        std::fclose(mFile);
}

Module* Module_Canal_Data::matchesType(ModuleID const& id)
{
    // Answers for both its own type and the base channel type.
    return &id == &mCanalDataID || &id == &mCanalBaseID ? this : nullptr;
}

DataFrame* Module_Canal_Data::connect(DataFrame*)
{
    return nullptr;
}

void Module_Canal_Data::reset()
{
    mFirstRun = 1;
    mGlobals->inputFrameCount = 0;
    if (mFile)
        std::rewind(mFile);
    if (mModulation)
        mModulation->restart();
}
