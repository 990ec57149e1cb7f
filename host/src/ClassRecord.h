#pragma once

#include "ext_mess.h"

#include <string>
#include <unordered_map>
#include <vector>

// The host's side of a class: its message table and attributes. The tables
// are written while the class is set up on the main thread and only read
// afterwards, from any thread.
struct maxhost_class {
    struct Method {
        method fn = nullptr;
        std::vector<short> types; // declared argument types
    };

    t_class* cls = nullptr;
    std::vector<short> constructorTypes;
    std::unordered_map<t_symbol*, Method> methods; // a second registration replaces the first
    std::vector<t_object*> attributes;             // in the order they were added
    std::unordered_map<t_symbol*, t_object*> attributeByName;
    t_symbol* nameSpace = nullptr;                 // set by class_register
    bool signal = false;                           // class_dspinit was called
    bool hostOwned = false;                        // one of the host's own object kinds

    const Method* find(t_symbol* name) const
    {
        auto it = methods.find(name);
        return it != methods.end() ? &it->second : nullptr;
    }
};

namespace maxhost {
using ClassRecord = ::maxhost_class;
}
