/*
 * Implements the attribute object and the default way an attribute reads and writes its field in
 * an object record. The object answers messages that install a getter or setter and read or change
 * its type, name and flags. set copies the incoming atoms, clips the numbers to the minimum and
 * maximum, and then calls the class's setter; without one, writeField copies each atom into the
 * field at the attribute's offset according to the type name. get is the reverse: it uses the
 * getter if there is one, otherwise it reads each element back into atoms. elementSize and
 * parseForType turn a type name into a byte width and into a way of parsing text.
 */
#include "Attribute.h"

#include "AtomText.h"
#include "HostObjects.h"
#include "MethodCall.h"
#include "SymbolTable.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string_view>

namespace maxhost {

namespace {

// The selector "get" or "set" picks the slot that receives fn. Any other selector, or an object
// that is not an Attribute, changes nothing.
void* setMethod(t_object* attr, t_symbol* which, method fn)
{
    if (Attribute* a = HostObjects<Attribute>::get(attr)) {
        if (which == sym("get"))
            a->getter = fn;
        else if (which == sym("set"))
            a->setter = fn;
    }
    return nullptr;
}

void* getType(t_object* attr)
{
    Attribute* a = HostObjects<Attribute>::get(attr);
    return a != nullptr ? a->type : nullptr;
}

void* getName(t_object* attr)
{
    Attribute* a = HostObjects<Attribute>::get(attr);
    return a != nullptr ? a->name : nullptr;
}

void* getFlags(t_object* attr)
{
    Attribute* a = HostObjects<Attribute>::get(attr);
    // The flags travel in the pointer-sized return value, so they are widened through t_ptr_int.
    // An object that is not an attribute reads as flags 0.
    return reinterpret_cast<void*>(static_cast<t_ptr_int>(a != nullptr ? a->flags : 0));
}

void* setFlags(t_object* attr, void* flags)
{
    if (Attribute* a = HostObjects<Attribute>::get(attr))
        a->flags = static_cast<long>(reinterpret_cast<t_ptr_int>(flags));
    return nullptr;
}

bool isNumber(const t_atom& a)
{
    return a.a_type == A_LONG || a.a_type == A_FLOAT;
}

} // namespace

void Attribute::addMethods(t_class* c)
{
    // All of these are registered as A_CANT, so they are reached by looking up the method and
    // calling it with typed arguments, not by sending typed messages.
    class_addmethod(c, reinterpret_cast<method>(&setMethod), "setmethod", A_CANT, 0);
    class_addmethod(c, reinterpret_cast<method>(&getType), "gettype", A_CANT, 0);
    class_addmethod(c, reinterpret_cast<method>(&getName), "getname", A_CANT, 0);
    class_addmethod(c, reinterpret_cast<method>(&getFlags), "getflags", A_CANT, 0);
    class_addmethod(c, reinterpret_cast<method>(&setFlags), "setflags", A_CANT, 0);
}

size_t Attribute::elementSize(const t_symbol* type)
{
    // A null type is treated like an unknown name and ends at 0. writeField and get treat a size
    // of 0 as an error, so it is the only failure signal. For example, "float64" gives
    // sizeof(double), which is usually 8.
    std::string_view t = type != nullptr ? type->s_name : "";
    if (t == "char")
        return 1;
    if (t == "long")
        return sizeof(long);
    if (t == "atom_long")
        return sizeof(t_atom_long);
    if (t == "float32")
        return sizeof(float);
    if (t == "float64")
        return sizeof(double);
    if (t == "symbol" || t == "object")
        return sizeof(void*);
    if (t == "atom")
        return sizeof(t_atom);
    return 0;
}

std::vector<t_atom> Attribute::parseForType(const t_symbol* type, const char* text)
{
    std::string_view t = type != nullptr ? type->s_name : "";
    std::string_view s = text != nullptr ? text : "";
    // For "symbol" the whole text, blanks included, becomes one symbol without parsing, so "a b"
    // stays a single atom.
    if (t == "symbol") {
        t_atom a {};
        atom_setsym(&a, sym(s));
        return {a};
    }
    std::vector<t_atom> atoms;
    try {
        // An unterminated quote does not fail here. The text falls back to plain words, each one a
        // symbol.
        atoms = AtomText::parse(s);
    } catch (const AtomText::ParseError&) {
        atoms = AtomText::parseSymbols(s);
    }
    // Integer types truncate floats toward zero, so "2.7" becomes 2, and float types promote
    // integers, so "3" becomes 3.0. Symbols pass through unchanged, and any other type, such as
    // "atom", keeps the mixed parse.
    if (t == "char" || t == "long" || t == "atom_long") {
        for (t_atom& a : atoms)
            if (a.a_type == A_FLOAT)
                atom_setlong(&a, static_cast<t_atom_long>(a.a_w.w_float));
    } else if (t == "float32" || t == "float64") {
        for (t_atom& a : atoms)
            if (a.a_type == A_LONG)
                atom_setfloat(&a, static_cast<double>(a.a_w.w_long));
    }
    return atoms;
}

const Attribute::AttributeAttribute* Attribute::find(t_symbol* attributeName) const
{
    for (const AttributeAttribute& a : attributes)
        if (a.name == attributeName)
            return &a;
    return nullptr;
}

void Attribute::store(AttributeAttribute attribute)
{
    // An entry with the same name is replaced in place and keeps its position; otherwise the new
    // one is appended. Names therefore stay unique.
    for (AttributeAttribute& a : attributes)
        if (a.name == attribute.name) {
            a = std::move(attribute);
            return;
        }
    attributes.push_back(std::move(attribute));
}

t_max_err Attribute::set(void* x, long ac, const t_atom* av) const
{
    // The atoms are copied so that clipping never alters the caller's array. A negative ac yields
    // an empty list.
    std::vector<t_atom> values(av, av + std::max(0L, ac));
    for (t_atom& a : values) {
        if (!isNumber(a))
            continue;
        // Example: with clipMin, clipMax, minimum 0 and maximum 1, a long 5 becomes a long 1 and a
        // float -0.5 becomes 0.0. Each atom keeps its type, and symbols are not touched.
        double v = atom_getfloat(&a);
        double clipped = v;
        if (clipMin && clipped < minimum)
            clipped = minimum;
        if (clipMax && clipped > maximum)
            clipped = maximum;
        // Values already in range are left as they are.
        if (clipped == v)
            continue;
        if (a.a_type == A_LONG)
            atom_setlong(&a, static_cast<t_atom_long>(clipped));
        else
            atom_setfloat(&a, clipped);
    }
    long count = static_cast<long>(values.size());
    if (setter != nullptr) {
        using Setter = t_max_err (*)(void*, void*, long, t_atom*);
        // The attribute object is what the setter is given as its second argument.
        return asFunction<Setter>(setter)(x, self, count, values.data());
    }
    // Without a setter the clipped atoms are written straight into the object's memory.
    return writeField(x, count, values.data());
}

t_max_err Attribute::writeField(void* x, long ac, const t_atom* av) const
{
    size_t size = elementSize(type);
    if (size == 0 || x == nullptr)
        return MAX_ERR_GENERIC;
    // A single value has one slot and an array has arraySize slots. Extra atoms are dropped and
    // missing ones leave the later slots as they were: with arraySize 4, six atoms write four
    // slots and two atoms write the first two.
    long capacity = arraySize > 0 ? arraySize : 1;
    long count = std::min(ac, capacity);
    // A single value given no atoms writes nothing and still succeeds.
    if (arraySize == 0 && count == 0)
        return MAX_ERR_NONE;
    std::string_view t = type->s_name;
    char* base = static_cast<char*>(x) + offset;
    for (long i = 0; i < count; ++i) {
        char* field = base + static_cast<size_t>(i) * size;
        const t_atom* a = av + i;
        if (t == "char") {
            // "char" stores one unsigned byte, so 300 wraps to 44.
            auto v = static_cast<t_uint8>(atom_getlong(a));
            std::memcpy(field, &v, size);
        } else if (t == "long") {
            long v = atom_getlong(a);
            std::memcpy(field, &v, size);
        } else if (t == "atom_long") {
            t_atom_long v = atom_getlong(a);
            std::memcpy(field, &v, size);
        } else if (t == "float32") {
            auto v = static_cast<float>(atom_getfloat(a));
            std::memcpy(field, &v, size);
        } else if (t == "float64") {
            double v = atom_getfloat(a);
            std::memcpy(field, &v, size);
        } else if (t == "symbol") {
            t_symbol* v = atom_getsym(a);
            std::memcpy(field, &v, size);
        } else if (t == "object") {
            void* v = atom_getobj(a);
            std::memcpy(field, &v, size);
        } else {
            // "atom" copies the whole t_atom, whatever its type.
            std::memcpy(field, a, size);
        }
    }
    // Only an array with a count field records how many slots were written; get later reads that
    // number back and clamps it to arraySize.
    if (arraySize > 0 && countOffset > 0) {
        long stored = count;
        std::memcpy(static_cast<char*>(x) + countOffset, &stored, sizeof stored);
    }
    return MAX_ERR_NONE;
}

t_max_err Attribute::get(void* x, long* ac, t_atom** av) const
{
    if (ac == nullptr || av == nullptr)
        return MAX_ERR_INVALID_PTR;
    if (getter != nullptr) {
        using Getter = t_max_err (*)(void*, void*, long*, t_atom**);
        // The getter receives the attribute object second, the same way the setter does in set.
        return asFunction<Getter>(getter)(x, self, ac, av);
    }
    size_t size = elementSize(type);
    if (size == 0 || x == nullptr)
        return MAX_ERR_GENERIC;
    // A single value reads one element and an array reads arraySize elements. With a count field
    // the stored count is used, clamped to the range: a stored 12 with arraySize 8 reads 8, and a
    // stored -1 reads 0.
    long count = 1;
    if (arraySize > 0) {
        count = arraySize;
        if (countOffset > 0) {
            long stored = 0;
            std::memcpy(&stored, static_cast<char*>(x) + countOffset, sizeof stored);
            count = std::clamp(stored, 0L, arraySize);
        }
    }
    char alloc = 0;
    // At least one atom is requested, so an array with a stored count of 0 still gets a block and
    // *ac comes back as 0.
    if (atom_alloc_array(std::max(count, 1L), ac, av, &alloc) != MAX_ERR_NONE)
        return MAX_ERR_OUT_OF_MEM;
    std::string_view t = type->s_name;
    const char* base = static_cast<const char*>(x) + offset;
    for (long i = 0; i < count; ++i) {
        const char* field = base + static_cast<size_t>(i) * size;
        t_atom* a = *av + i;
        if (t == "char") {
            t_uint8 v;
            std::memcpy(&v, field, size);
            atom_setlong(a, v);
        } else if (t == "long") {
            long v;
            std::memcpy(&v, field, size);
            atom_setlong(a, v);
        } else if (t == "atom_long") {
            t_atom_long v;
            std::memcpy(&v, field, size);
            atom_setlong(a, v);
        } else if (t == "float32") {
            float v;
            std::memcpy(&v, field, size);
            atom_setfloat(a, v);
        } else if (t == "float64") {
            double v;
            std::memcpy(&v, field, size);
            atom_setfloat(a, v);
        } else if (t == "symbol") {
            t_symbol* v;
            std::memcpy(&v, field, size);
            // A field that holds no symbol reads as the empty symbol, so the returned atom always
            // carries a symbol.
            atom_setsym(a, v != nullptr ? v : sym(""));
        } else if (t == "object") {
            void* v;
            std::memcpy(&v, field, size);
            atom_setobj(a, v);
        } else {
            // Any other type, such as "atom", copies the stored t_atom back whole.
            std::memcpy(a, field, size);
        }
    }
    *ac = count;
    return MAX_ERR_NONE;
}

} // namespace maxhost
