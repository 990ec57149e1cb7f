// Named sample buffers (buffer~): references, locking, sizes and notification.
// Samples are interleaved 32-bit floats.
#pragma once

#include "ext.h"

BEGIN_USING_C_LINKAGE

typedef struct maxhost_buffer_ref t_buffer_ref;
typedef t_object t_buffer_obj;

// A reference is an object: object_free releases it. Its owner receives
// "notify" (s, msg, sender, data) when the named buffer appears, goes or changes.
t_buffer_ref* buffer_ref_new(t_object* self, t_symbol* name);
void buffer_ref_set(t_buffer_ref* x, t_symbol* name);
t_atom_long buffer_ref_exists(t_buffer_ref* x);
t_buffer_obj* buffer_ref_getobject(t_buffer_ref* x);
t_max_err buffer_ref_notify(t_buffer_ref* x, t_symbol* s, t_symbol* msg, void* sender, void* data);

// Returns the samples, or NULL while the buffer is being changed; every
// successful lock must be followed by buffer_unlocksamples.
float* buffer_locksamples(t_buffer_obj* buffer_object);
void buffer_unlocksamples(t_buffer_obj* buffer_object);
t_atom_long buffer_getchannelcount(t_buffer_obj* buffer_object);
t_atom_long buffer_getframecount(t_buffer_obj* buffer_object);
t_atom_float buffer_getsamplerate(t_buffer_obj* buffer_object);
t_atom_float buffer_getmillisamplerate(t_buffer_obj* buffer_object);
// Tells the buffer's referrers that its samples changed.
t_max_err buffer_setdirty(t_buffer_obj* buffer_object);

END_USING_C_LINKAGE
