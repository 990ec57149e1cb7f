// Growable arrays of atoms; an atom array is an object.
#pragma once

#include "ext_mess.h"

BEGIN_USING_C_LINKAGE

typedef struct maxhost_atomarray t_atomarray;

t_atomarray* atomarray_new(long ac, t_atom* av);
t_max_err atomarray_setatoms(t_atomarray* x, long ac, t_atom* av);
// The array's own atoms, valid until it changes.
t_max_err atomarray_getatoms(t_atomarray* x, long* ac, t_atom** av);
// A copy in a new memory block that the caller frees with sysmem_freeptr.
t_max_err atomarray_copyatoms(t_atomarray* x, long* ac, t_atom** av);
t_atom_long atomarray_getsize(t_atomarray* x);
t_max_err atomarray_getindex(t_atomarray* x, long index, t_atom* av);
void atomarray_appendatom(t_atomarray* x, t_atom* a);
void atomarray_appendatoms(t_atomarray* x, long ac, t_atom* av);
void atomarray_clear(t_atomarray* x);
t_atomarray* atomarray_duplicate(t_atomarray* x);

END_USING_C_LINKAGE
