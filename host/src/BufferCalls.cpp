// The buffer~ calls of the host API.

#include "HostObjects.h"
#include "Runtime.h"
#include "ThreadRole.h"

#include "ext_buffer.h"

using namespace maxhost;

namespace {

// Callers below treat a null result as an invalid handle and answer with null, 0 or
// MAX_ERR_INVALID_PTR.
BufferRef* refOf(t_buffer_ref* x)
{
    return HostObjects<BufferRef>::get(x);
}

SoundBuffer* bufferOf(t_buffer_obj* b)
{
    return HostObjects<SoundBuffer>::get(b);
}

} // namespace

extern "C" {

t_buffer_ref* buffer_ref_new(t_object* self, t_symbol* name)
{
    // The reference records its owner for notifications, then registers under `name`, pointing at
    // a buffer already bound to that name, or at none.
    auto ref = std::make_unique<BufferRef>();
    ref->owner = self;
    t_object* object = HostObjects<BufferRef>::create(std::move(ref));
    // A failed creation returns null before the registry ever sees the reference.
    if (object == nullptr)
        return nullptr;
    Runtime::get().buffers.addRef(HostObjects<BufferRef>::get(object), name);
    return reinterpret_cast<t_buffer_ref*>(object);
}

void buffer_ref_set(t_buffer_ref* x, t_symbol* name)
{
    if (BufferRef* ref = refOf(x))
        Runtime::get().buffers.setRef(ref, name);
}

t_atom_long buffer_ref_exists(t_buffer_ref* x)
{
    BufferRef* ref = refOf(x);
    // True only while the name resolves to a bound buffer; an unbound or removed name reports 0.
    return ref != nullptr && ref->target.load() != nullptr;
}

t_buffer_obj* buffer_ref_getobject(t_buffer_ref* x)
{
    BufferRef* ref = refOf(x);
    return ref != nullptr ? ref->target.load() : nullptr;
}

// References follow their buffer by name already; the call has nothing to add.
t_max_err buffer_ref_notify(t_buffer_ref* x, t_symbol*, t_symbol*, void*, void*)
{
    return refOf(x) != nullptr ? MAX_ERR_NONE : MAX_ERR_INVALID_PTR;
}

float* buffer_locksamples(t_buffer_obj* buffer_object)
{
    SoundBuffer* b = bufferOf(buffer_object);
    // A pointer from lock() must be paired with buffer_unlocksamples on the same buffer.
    return b != nullptr ? b->lock() : nullptr;
}

void buffer_unlocksamples(t_buffer_obj* buffer_object)
{
    if (SoundBuffer* b = bufferOf(buffer_object))
        b->unlock();
}

t_atom_long buffer_getchannelcount(t_buffer_obj* buffer_object)
{
    SoundBuffer* b = bufferOf(buffer_object);
    return b != nullptr ? b->channels : 0;
}

t_atom_long buffer_getframecount(t_buffer_obj* buffer_object)
{
    SoundBuffer* b = bufferOf(buffer_object);
    return b != nullptr ? b->frames : 0;
}

t_atom_float buffer_getsamplerate(t_buffer_obj* buffer_object)
{
    SoundBuffer* b = bufferOf(buffer_object);
    return b != nullptr ? b->sampleRate : 0;
}

t_atom_float buffer_getmillisamplerate(t_buffer_obj* buffer_object)
{
    // Samples per millisecond: 44100 Hz gives 44.1, and an invalid handle gives 0.
    return buffer_getsamplerate(buffer_object) * 0.001;
}

t_max_err buffer_setdirty(t_buffer_obj* buffer_object)
{
    SoundBuffer* b = bufferOf(buffer_object);
    if (b == nullptr)
        return MAX_ERR_INVALID_PTR;
    t_symbol* name = b->name;
    // Owners are notified on the main thread. Calls from other threads queue the notification,
    // capturing the name by value, instead of calling the owners' notify methods directly.
    if (currentThreadRole() == ThreadRole::Main) {
        Runtime::get().buffers.changed(name);
    } else {
        Runtime::get().mainQueue.push(nullptr, [name] { Runtime::get().buffers.changed(name); });
    }
    return MAX_ERR_NONE;
}

} // extern "C"
