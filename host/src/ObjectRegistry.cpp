/*
 * Tracks live objects in two maps under one mutex. The address map serves lookups and frees; the
 * id map keeps creation order. Ids start at 1 and only grow. recordOf never consults the registry:
 * it reads the magic value and o_host from the object's header.
 */
#include "ObjectRegistry.h"

#include "ClassRecord.h"

namespace maxhost {

ObjectRecord* recordOf(const void* x)
{
    auto* o = static_cast<const t_object*>(x);
    if (o == nullptr || o->o_magic != ObjectRecord::magic)
        return nullptr;
    return o->o_host;
}


ObjectRecord* ObjectRegistry::add(t_class* c, t_object* self)
{
    auto* record = new ObjectRecord;
    record->cls = c;
    record->self = self;
    std::lock_guard guard(lock);
    // The id is taken under the lock, so two objects created at once never share one.
    record->id = nextId++;
    byAddress[self] = record;
    byId[record->id] = self;
    return record;
}

ObjectRecord* ObjectRegistry::take(const void* x)
{
    std::lock_guard guard(lock);
    auto it = byAddress.find(x);
    if (it == byAddress.end())
        return nullptr;
    ObjectRecord* record = it->second;
    byAddress.erase(it);
    byId.erase(record->id);
    return record;
}

bool ObjectRegistry::isLive(const void* x)
{
    std::lock_guard guard(lock);
    return byAddress.count(x) != 0;
}

std::vector<t_object*> ObjectRegistry::signalObjects()
{
    std::lock_guard guard(lock);
    std::vector<t_object*> found;
    // byId is ordered by id, so the result lists the oldest object first.
    for (auto& [id, object] : byId) {
        t_class* c = byAddress[object]->cls;
        if (c != nullptr && c->c_host != nullptr && c->c_host->signal)
            found.push_back(object);
    }
    return found;
}

} // namespace maxhost

int maxhost_outlet::index() const
{
    // Positions count creation order and indices count from the left. With three outlets, the
    // first created (position 0) has index 3-1-0 = 2, the rightmost.
    return owner->outletCount.load() - 1 - position;
}
