/*
 * A module matches a type query only by the address of mCanalBaseID.
 */
#include "framework/Module_Canal_Base.h"

ModuleID Module_Canal_Base::mCanalBaseID;

Module* Module_Canal_Base::matchesType(ModuleID const& id)
{
    return &id == &mCanalBaseID ? this : nullptr;
}
