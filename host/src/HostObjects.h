#pragma once

#include "ClassRecord.h"
#include "ObjectRecord.h"

#include "ext_obex.h"

#include <memory>

namespace maxhost {

// The host's own kinds of object (dictionaries, atom arrays, clocks, buffer
// references ...) are ordinary objects of classes in the "nobox" name space,
// so that object_free, object_method and object_classname treat them like any
// other. Impl supplies `static constexpr const char* className` and
// `static void addMethods(t_class*)`.
template <class Impl>
class HostObjects {
public:
    struct Object {
        t_object ob;
        Impl* impl;
    };

    static t_class* cls()
    {
        static t_class* c = makeClass();
        return c;
    }

    // The new object owns impl and deletes it when freed.
    static t_object* create(std::unique_ptr<Impl> impl)
    {
        auto* x = static_cast<Object*>(object_alloc(cls()));
        if (x == nullptr)
            return nullptr;
        x->impl = impl.release();
        return &x->ob;
    }

    // The object's implementation, or null when x is not of this kind.
    static Impl* get(const void* x)
    {
        auto* o = static_cast<const Object*>(x);
        if (o == nullptr || o->ob.o_magic != maxhost_record::magic || o->ob.o_host == nullptr)
            return nullptr;
        if (reinterpret_cast<const maxhost_record*>(o->ob.o_host)->cls != cls())
            return nullptr;
        return o->impl;
    }

private:
    static void* freeObject(Object* x)
    {
        delete x->impl;
        x->impl = nullptr;
        return nullptr;
    }

    static t_class* makeClass()
    {
        t_class* c = class_new(Impl::className, nullptr, reinterpret_cast<method>(&freeObject), sizeof(Object), nullptr, 0);
        c->c_host->hostOwned = true;
        Impl::addMethods(c);
        class_register(CLASS_NOBOX, c);
        return c;
    }
};

} // namespace maxhost
