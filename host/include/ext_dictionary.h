// Dictionaries: entries keyed by symbol, kept in the order of insertion.
// Appending under an existing key replaces the value in its place.
#pragma once

#include "ext_mess.h"

BEGIN_USING_C_LINKAGE

typedef struct maxhost_dictionary t_dictionary;

t_dictionary* dictionary_new(void);
t_max_err dictionary_appendlong(t_dictionary* d, t_symbol* key, t_atom_long value);
t_max_err dictionary_appendfloat(t_dictionary* d, t_symbol* key, double value);
t_max_err dictionary_appendsym(t_dictionary* d, t_symbol* key, t_symbol* value);
t_max_err dictionary_appendstring(t_dictionary* d, t_symbol* key, const char* value);
t_max_err dictionary_appendatom(t_dictionary* d, t_symbol* key, t_atom* value);
// Stored as one atom array entry, whatever the count.
t_max_err dictionary_appendatoms(t_dictionary* d, t_symbol* key, long argc, t_atom* argv);
// The dictionary takes the atom array (or the dictionary) and frees it.
t_max_err dictionary_appendatomarray(t_dictionary* d, t_symbol* key, t_object* value);
t_max_err dictionary_appenddictionary(t_dictionary* d, t_symbol* key, t_object* value);
t_atom_long dictionary_getentrycount(t_dictionary* d);
long dictionary_hasentry(t_dictionary* d, t_symbol* key);
long dictionary_entryisatomarray(t_dictionary* d, t_symbol* key);
long dictionary_entryisdictionary(t_dictionary* d, t_symbol* key);
t_max_err dictionary_getatom(t_dictionary* d, t_symbol* key, t_atom* value);
t_max_err dictionary_getlong(t_dictionary* d, t_symbol* key, t_atom_long* value);
t_max_err dictionary_getfloat(t_dictionary* d, t_symbol* key, double* value);
t_max_err dictionary_getsym(t_dictionary* d, t_symbol* key, t_symbol** value);
// The entry's own atoms, valid until the entry changes.
t_max_err dictionary_getatoms(t_dictionary* d, t_symbol* key, long* argc, t_atom** argv);
// A copy in a new memory block that the caller frees with sysmem_freeptr.
t_max_err dictionary_copyatoms(t_dictionary* d, t_symbol* key, long* argc, t_atom** argv);
t_max_err dictionary_getatomarray(t_dictionary* d, t_symbol* key, t_object** value);
t_max_err dictionary_getdictionary(t_dictionary* d, t_symbol* key, t_object** value);
// Keys as a memory block; release it with dictionary_freekeys.
t_max_err dictionary_getkeys(t_dictionary* d, long* numkeys, t_symbol*** keys);
t_max_err dictionary_getkeys_ordered(t_dictionary* d, long* numkeys, t_symbol*** keys);
void dictionary_freekeys(t_dictionary* d, long numkeys, t_symbol** keys);
t_max_err dictionary_deleteentry(t_dictionary* d, t_symbol* key);
t_max_err dictionary_chuckentry(t_dictionary* d, t_symbol* key);
t_max_err dictionary_clear(t_dictionary* d);

END_USING_C_LINKAGE
