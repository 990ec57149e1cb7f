#pragma once

#include "ext_mess.h"

#include <string>
#include <vector>

namespace maxhost {

// Creates objects of a class from box arguments: classes that ask for it get
// the box dictionary (every declared default, then the "@name value"
// arguments) as their last argument.
class ObjectFactory {
public:
    // The new object, or null when the constructor refused.
    static t_object* construct(t_class* c, std::vector<t_atom> args);
    // The class of that name in the "box" space, loading its module when
    // needed; null (and the reason posted) when there is none.
    static t_class* findBoxClass(t_symbol* name, std::string* why = nullptr);
};

} // namespace maxhost
