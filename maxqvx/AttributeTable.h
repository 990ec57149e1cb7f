#pragma once

// One row per attribute of a class: how it is stored, read and written, and
// what the inspector shows. Registered in the order of the rows.

#include "ext.h"
#include "ext_obex.h"

#include <cstdio>

namespace maxqvx {

struct AttributeRow {
    const char* name;
    const char* type;     // "long", "atom_long", "float64", "symbol"
    long offset;          // in the object's record
    method getter;        // null: the host's default
    method setter;
    const char* label;    // null: none
    const char* style;    // "onoff", "enum", "text" or null
    const char* enumvals; // for "enum"
    long order;           // 0: none
    bool invisible;
    bool paint;
};

struct MessageRow {
    const char* name;
    method fn;
    long argType; // A_NOTHING, A_GIMME or A_CANT
};

template <size_t N>
void registerAttributes(t_class* c, const AttributeRow (&rows)[N])
{
    for (const AttributeRow& r : rows) {
        class_addattr(c, attr_offset_new(r.name, gensym(r.type), 0, r.getter, r.setter, r.offset));
        if (r.label != nullptr)
            CLASS_ATTR_LABEL(c, r.name, 0, r.label);
        if (r.style != nullptr)
            CLASS_ATTR_STYLE(c, r.name, 0, r.style);
        if (r.enumvals != nullptr)
            CLASS_ATTR_ATTR_PARSE(c, r.name, "enumvals", gensym("atom"), 0, r.enumvals);
        if (r.order != 0) {
            char text[16];
            snprintf(text, sizeof text, "%ld", r.order);
            CLASS_ATTR_ORDER(c, r.name, 0, text);
        }
        if (r.invisible)
            CLASS_ATTR_INVISIBLE(c, r.name, 0);
        if (r.paint)
            CLASS_ATTR_PAINT(c, r.name, 0);
    }
}

template <size_t N>
void registerMessages(t_class* c, const MessageRow (&rows)[N])
{
    for (const MessageRow& r : rows) {
        if (r.argType == A_NOTHING)
            class_addmethod(c, r.fn, r.name, 0);
        else
            class_addmethod(c, r.fn, r.name, r.argType, 0);
    }
}

} // namespace maxqvx
