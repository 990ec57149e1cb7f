/*
 * Builds, once, a table of attribute and message row groups for each of the seven wrapper types.
 * It then registers a type's rows with its host class: each attribute with its own or the plain
 * setter and getter, its inspector hints, and a "get" message when its row has an answer. The
 * lookups search the same tables by name, in group order.
 */
#include "AttributeTable.h"

#include "MaxQvx.h"
#include "PlainAttribute.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <string>

namespace maxqvx {

namespace {

// Every type gets the size rows and size messages, and play and scrub also get buffer messages.
// Types up to kTrans add transposition, envelope, remix and time rows, cross gets its own rows and
// messages, and every other type gets the source-filter ones, so this relies on the order of the
// type values.
TypeTable makeTable(long type)
{
    TypeTable t;
    t.attributes.push_back(sizeRows());
    t.messages.push_back(sizeMessages());
    if (type == kPlay || type == kScrub)
        t.messages.push_back(bufferMessages());
    if (type <= kTrans) {
        t.attributes.push_back(transpositionRows());
        t.attributes.push_back(envelopeRows());
        t.attributes.push_back(remixRows());
        t.attributes.push_back(timeRows(type));
    } else if (type == kCross) {
        t.attributes.push_back(crossRows());
        t.messages.push_back(crossMessages());
    } else {
        t.attributes.push_back(sourceFilterRows());
        t.messages.push_back(sourceFilterMessages());
    }
    return t;
}

void registerHints(t_class* c, const AttributeRow& r)
{
    if (r.label != nullptr)
        CLASS_ATTR_LABEL(c, r.name, 0, r.label);
    if (r.style != nullptr)
        CLASS_ATTR_STYLE(c, r.name, 0, r.style);
    if (r.enumvals != nullptr)
        CLASS_ATTR_ATTR_PARSE(c, r.name, "enumvals", gensym("atom"), 0, r.enumvals);
    if (r.order != 0) {
        // The host macro takes the order as text; snprintf truncates rather than overflowing the
        // buffer.
        char text[16];
        std::snprintf(text, sizeof text, "%ld", r.order);
        CLASS_ATTR_ORDER(c, r.name, 0, text);
    }
    if (r.invisible)
        CLASS_ATTR_INVISIBLE(c, r.name, 0);
    if (r.paint)
        CLASS_ATTR_PAINT(c, r.name, 0);
}

} // namespace

void registerAttribute(t_class* c, const AttributeRow& r)
{
    // A null setter or getter falls back to the plain one.
    method const setter = r.setter != nullptr ? r.setter : reinterpret_cast<method>(setPlain);
    method const getter = r.getter != nullptr ? r.getter : reinterpret_cast<method>(getPlain);
    class_addattr(c, attr_offset_new(r.name, gensym(r.type), 0, getter, setter, r.offset));
    registerHints(c, r);
    if (r.answer != Answer::none)
        class_addmethod(c, reinterpret_cast<method>(answerQuery), ("get" + std::string(r.name)).c_str(), A_GIMME, 0);
}

void registerMessage(t_class* c, const MessageRow& r)
{
    // A row with no arguments is registered without an argument type.
    if (r.argType == A_NOTHING)
        class_addmethod(c, r.fn, r.name, 0);
    else
        class_addmethod(c, r.fn, r.name, r.argType, 0);
}

const TypeTable& tableOf(long type)
{
    // Built on first use. Each type value indexes its own slot, so the values from kPlay to
    // kSourceFilter must fit the seven slots.
    static const std::array<TypeTable, 7> tables = [] {
        std::array<TypeTable, 7> all;
        for (long t = kPlay; t <= kSourceFilter; ++t)
            all[static_cast<size_t>(t)] = makeTable(t);
        return all;
    }();
    // A type outside that range gets kPlay's table.
    return tables[static_cast<size_t>(type >= kPlay && type <= kSourceFilter ? type : kPlay)];
}

const AttributeRow* findAttribute(long type, const char* name)
{
    for (std::span<const AttributeRow> rows : tableOf(type).attributes)
        for (const AttributeRow& r : rows)
            if (std::strcmp(r.name, name) == 0)
                return &r;
    return nullptr;
}

const AttributeRow* findQuery(long type, const char* query)
{
    // Only names beginning with "get" qualify, and "getsize" looks up "size". A row without an
    // answer gives null, so only attributes that answer can be queried.
    if (std::strncmp(query, "get", 3) != 0)
        return nullptr;
    const AttributeRow* r = findAttribute(type, query + 3);
    return r != nullptr && r->answer != Answer::none ? r : nullptr;
}

void registerTable(t_class* c, long type)
{
    // All attributes are registered first, then all messages.
    const TypeTable& table = tableOf(type);
    for (std::span<const AttributeRow> rows : table.attributes)
        for (const AttributeRow& r : rows)
            registerAttribute(c, r);
    for (std::span<const MessageRow> rows : table.messages)
        for (const MessageRow& r : rows)
            registerMessage(c, r);
}

} // namespace maxqvx
