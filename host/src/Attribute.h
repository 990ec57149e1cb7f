#pragma once

#include "ext_obex.h"

#include <utility>
#include <vector>

namespace maxhost {

// An attribute of a class: a field of the object record at a byte offset,
// read and written by its type unless the class gave a getter or setter,
// with an optional clip applied to numbers before the setter sees them, and
// the attribute's own attributes ("default", "label", "style" ...).
struct Attribute {
    static constexpr const char* className = "attr_offset";
    static void addMethods(t_class* c);

    struct AttributeAttribute {
        t_symbol* name = nullptr;
        t_symbol* type = nullptr;
        long flags = 0;
        std::vector<t_atom> atoms;
    };

    t_object* self = nullptr; // the attribute object, as getters and setters receive it
    t_symbol* name = nullptr;
    t_symbol* type = nullptr;
    long flags = 0;
    method getter = nullptr;
    method setter = nullptr;
    long offset = 0;
    long arraySize = 0;   // 0: one value
    long countOffset = 0; // 0: an array always holds arraySize values
    bool clipMin = false;
    bool clipMax = false;
    double minimum = 0;
    double maximum = 0;
    std::vector<AttributeAttribute> attributes;

    // Applies the clip, then the setter (or writes the field).
    t_max_err set(void* x, long ac, const t_atom* av) const;
    // The getter's protocol: *av may hold *ac atoms to fill; when too small or
    // null, a memory block is allocated that the caller frees.
    t_max_err get(void* x, long* ac, t_atom** av) const;

    const AttributeAttribute* find(t_symbol* attributeName) const;
    void store(AttributeAttribute attribute);

    static size_t elementSize(const t_symbol* type);
    // Atoms for a text in the given type: numbers for numeric types, the
    // whole text as one symbol for "symbol", a message-box parse for "atom".
    static std::vector<t_atom> parseForType(const t_symbol* type, const char* text);

private:
    t_max_err writeField(void* x, long ac, const t_atom* av) const;
};

} // namespace maxhost
