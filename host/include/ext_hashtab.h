// Tables keyed by symbol; a table is an object.
#pragma once

#include "ext_mess.h"

BEGIN_USING_C_LINKAGE

typedef struct maxhost_hashtab t_hashtab;

t_hashtab* hashtab_new(long slotcount);
t_max_err hashtab_store(t_hashtab* x, t_symbol* key, t_object* val);
t_max_err hashtab_storelong(t_hashtab* x, t_symbol* key, t_atom_long val);
t_max_err hashtab_storesym(t_hashtab* x, t_symbol* key, t_symbol* val);
t_max_err hashtab_lookup(t_hashtab* x, t_symbol* key, t_object** val);
t_max_err hashtab_lookuplong(t_hashtab* x, t_symbol* key, t_atom_long* val);
t_max_err hashtab_lookupsym(t_hashtab* x, t_symbol* key, t_symbol** val);
t_max_err hashtab_delete(t_hashtab* x, t_symbol* key);
t_max_err hashtab_chuckkey(t_hashtab* x, t_symbol* key);
t_max_err hashtab_clear(t_hashtab* x);
t_atom_long hashtab_getsize(t_hashtab* x);
// Frees the table without freeing the objects stored in it (object_free frees them).
t_max_err hashtab_chuck(t_hashtab* x);

END_USING_C_LINKAGE
