#pragma once

// The common base of every input channel of a patch: sample inputs and the
// inputs that take analysis data in memory.

#include "framework/Module.h"

class Module_Canal_Base : public Module {
public:
    static ModuleID mCanalBaseID;

    using Module::Module;

    Module* matchesType(ModuleID const& id) override;
    virtual bool is_forward() = 0;
};
