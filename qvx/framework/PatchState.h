#pragma once

// Where one channel's stretch of a part stands between passes: the status of
// the module run last and the modules that must be resumed first (the top
// of the stack is the most recent).

#include <vector>

#include "framework/Module_Patch.h"

struct PatchState {
    int lastStatus = 0;
    std::vector<Module_Patch::iterator> returnPoints;
};
