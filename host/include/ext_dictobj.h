// Dictionaries handed to objects at creation.
#pragma once

#include "ext_dictionary.h"

BEGIN_USING_C_LINKAGE

// The box dictionary among a constructor's arguments (classes with
// CLASS_FLAG_NEWDICTIONARY), or NULL.
t_dictionary* object_dictionaryarg(long ac, t_atom* av);
// Sets every attribute of x that the dictionary names.
t_max_err attr_dictionary_process(void* x, t_dictionary* d);
// Checks the dictionary against the object's attributes; unknown keys are left alone.
t_max_err attr_dictionary_check(void* x, t_dictionary* d);

END_USING_C_LINKAGE
