#pragma once

// Building and printing the module patches of a run. The program layer owns
// the patches that new_patch returns.

#include "framework/Module_Patch.h"

Module_Patch* new_patch(Module* head);
// Appends m; a source module is refused with a warning.
Module_Patch* push_module(Module_Patch* patch, Module* m);
Module_Patch* pop_module(Module_Patch* patch);
// Joins left and right through mixer: right, then left, then the mixer; returns right.
Module_Patch* add_patch(Module* mixer, Module_Patch* left, Module_Patch* right, bool leftAlreadyAppended);
void print_patch(Module_Patch* patch);
void set_trace(Module_Patch* patch);
void unset_trace(Module_Patch* patch);
char const* version_patch();
