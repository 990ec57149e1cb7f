#pragma once

#include "ext_mess.h"

#include <map>
#include <mutex>
#include <utility>

namespace maxhost {

// Registered classes by name space ("box", "nobox") and name.
class ClassRegistry {
public:
    // MAX_ERR_DUPLICATE when another class already has the name in that space.
    t_max_err add(t_symbol* nameSpace, t_class* c);
    t_class* find(t_symbol* nameSpace, const t_symbol* name);

private:
    std::mutex lock;
    std::map<std::pair<t_symbol*, const t_symbol*>, t_class*> classes;
};

} // namespace maxhost
