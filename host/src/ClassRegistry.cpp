/*
 * Keeps registered classes keyed by name space and class name, under one mutex so registration and
 * lookup can run from any thread. Adding the same class again under its key succeeds; a different
 * class under a taken key is refused.
 */
#include "ClassRegistry.h"

namespace maxhost {

t_max_err ClassRegistry::add(t_symbol* nameSpace, t_class* c)
{
    std::lock_guard guard(lock);
    auto [it, added] = classes.try_emplace({nameSpace, c->c_sym}, c);
    if (!added && it->second != c)
        return MAX_ERR_DUPLICATE;
    return MAX_ERR_NONE;
}

t_class* ClassRegistry::find(t_symbol* nameSpace, const t_symbol* name)
{
    std::lock_guard guard(lock);
    auto it = classes.find({nameSpace, name});
    return it != classes.end() ? it->second : nullptr;
}

} // namespace maxhost
