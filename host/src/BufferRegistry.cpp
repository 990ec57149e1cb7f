/*
 * The registry maps names to buffer~s and keeps every reference that follows a name. create() and
 * remove() update the map and repoint each matching reference under one mutex, then call the
 * owners' "notify" methods after releasing it. A removed buffer is emptied and unbound, but its
 * object waits in `retired` until releaseAll() frees everything. A reference added through
 * addRef() points at its buffer at once if the name is already bound.
 */
#include "BufferRegistry.h"

#include "HostObjects.h"
#include "SymbolTable.h"

#include <algorithm>

namespace maxhost {

SoundBuffer& BufferRegistry::create(t_symbol* name, long channels, long frames, double sampleRate)
{
    // An existing buffer is reused: it is only resized and cleared, and its binding and references
    // stay as they are.
    SoundBuffer* buffer = find(name);
    bool isNew = buffer == nullptr;
    if (isNew) {
        auto fresh = std::make_unique<SoundBuffer>();
        fresh->name = name;
        t_object* object = HostObjects<SoundBuffer>::create(std::move(fresh));
        // Failure to make the host object surfaces as bad_alloc before anything is bound.
        if (object == nullptr)
            throw std::bad_alloc();
        buffer = HostObjects<SoundBuffer>::get(object);
        buffer->object = object;
    }
    buffer->change([&](SoundBuffer& b) {
        b.channels = std::max(0L, channels);
        b.frames = std::max(0L, frames);
        b.sampleRate = sampleRate;
        // Negative sizes clamp to zero, so 2 channels with -5 frames give an empty, all-zero
        // buffer of 2 × 0 samples.
        b.samples.assign(static_cast<size_t>(b.channels) * static_cast<size_t>(b.frames), 0.0f);
    });
    if (isNew) {
        std::lock_guard guard(lock);
        bound[name] = buffer;
        for (BufferRef* ref : refs)
            if (ref->name == name)
                ref->target.store(buffer->object);
    }
    // A new name announces its binding; a reused buffer reports a modification instead.
    notify(name, sym(isNew ? "globalsymbol_binding" : "buffer_modified"), buffer->object);
    return *buffer;
}

SoundBuffer* BufferRegistry::find(t_symbol* name)
{
    std::lock_guard guard(lock);
    auto it = bound.find(name);
    return it != bound.end() ? it->second : nullptr;
}

void BufferRegistry::changed(t_symbol* name)
{
    if (SoundBuffer* buffer = find(name))
        notify(name, sym("buffer_modified"), buffer->object);
}

void BufferRegistry::remove(t_symbol* name)
{
    SoundBuffer* buffer = nullptr;
    {
        std::lock_guard guard(lock);
        auto it = bound.find(name);
        if (it == bound.end())
            return;
        buffer = it->second;
        bound.erase(it);
        for (BufferRef* ref : refs)
            if (ref->name == name)
                ref->target.store(nullptr);
        // The object is kept rather than freed, so a reference loaded on the audio thread just
        // before the store of null still points at live memory.
        retired.push_back(buffer->object);
    }
    // The samples are released only after the name is unbound and the references are cleared.
    buffer->change([](SoundBuffer& b) {
        b.samples.clear();
        b.samples.shrink_to_fit();
        b.frames = 0;
    });
    notify(name, sym("globalsymbol_unbinding"), buffer->object);
}

void BufferRegistry::clear()
{
    // Names are copied first because remove() takes the same lock and erases from `bound`.
    std::vector<t_symbol*> names;
    {
        std::lock_guard guard(lock);
        for (auto& [name, buffer] : bound)
            names.push_back(name);
    }
    for (t_symbol* name : names)
        remove(name);
}

void BufferRegistry::releaseAll()
{
    clear();
    std::vector<t_object*> objects;
    {
        std::lock_guard guard(lock);
        objects.swap(retired);
    }
    for (t_object* object : objects)
        object_free(object);
}

void BufferRegistry::addRef(BufferRef* ref, t_symbol* name)
{
    std::lock_guard guard(lock);
    refs.push_back(ref);
    ref->name = name;
    // A null name leaves the reference pointing at nothing.
    auto it = name != nullptr ? bound.find(name) : bound.end();
    ref->target.store(it != bound.end() ? it->second->object : nullptr);
}

void BufferRegistry::setRef(BufferRef* ref, t_symbol* name)
{
    std::lock_guard guard(lock);
    ref->name = name;
    auto it = name != nullptr ? bound.find(name) : bound.end();
    ref->target.store(it != bound.end() ? it->second->object : nullptr);
}

void BufferRegistry::removeRef(BufferRef* ref)
{
    std::lock_guard guard(lock);
    std::erase(refs, ref);
}

void BufferRegistry::forgetOwner(const t_object* owner)
{
    std::lock_guard guard(lock);
    for (BufferRef* ref : refs)
        if (ref->owner == owner)
            ref->owner = nullptr;
}

void BufferRegistry::notify(t_symbol* name, t_symbol* message, t_object* sender)
{
    // Owners are gathered under the lock and called after it is released, so a notify method that
    // calls back into find() or setRef() does not block on this non-recursive mutex. Owners with
    // no notify method are skipped.
    std::vector<t_object*> owners;
    {
        std::lock_guard guard(lock);
        for (BufferRef* ref : refs)
            if (ref->name == name && ref->owner != nullptr)
                owners.push_back(ref->owner);
    }
    t_symbol* notifySymbol = sym("notify");
    for (t_object* owner : owners)
        if (object_getmethod(owner, notifySymbol) != nullptr)
            object_method(owner, notifySymbol, name, message, sender, nullptr);
}

} // namespace maxhost
