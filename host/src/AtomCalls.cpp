// The atom calls of the host API.

#include "AtomText.h"
#include "SymbolTable.h"

#include "ext_obex.h"

#include <algorithm>
#include <cstring>

using namespace maxhost;

extern "C" {

// Each setter returns MAX_ERR_INVALID_PTR for a null atom and otherwise overwrites both the type
// and the value.
t_max_err atom_setlong(t_atom* a, t_atom_long b)
{
    if (a == nullptr)
        return MAX_ERR_INVALID_PTR;
    a->a_type = A_LONG;
    a->a_w.w_long = b;
    return MAX_ERR_NONE;
}

t_max_err atom_setfloat(t_atom* a, double b)
{
    if (a == nullptr)
        return MAX_ERR_INVALID_PTR;
    a->a_type = A_FLOAT;
    a->a_w.w_float = b;
    return MAX_ERR_NONE;
}

t_max_err atom_setsym(t_atom* a, const t_symbol* b)
{
    if (a == nullptr)
        return MAX_ERR_INVALID_PTR;
    a->a_type = A_SYM;
    // The atom holds a non-const pointer, so the argument's constness is cast away.
    a->a_w.w_sym = const_cast<t_symbol*>(b);
    return MAX_ERR_NONE;
}

t_max_err atom_setobj(t_atom* a, void* b)
{
    if (a == nullptr)
        return MAX_ERR_INVALID_PTR;
    a->a_type = A_OBJ;
    a->a_w.w_obj = static_cast<t_object*>(b);
    return MAX_ERR_NONE;
}

// A float truncates toward zero, so 2.9 gives 2 and -2.9 gives -2; symbols, objects and null give
// 0.
t_atom_long atom_getlong(const t_atom* a)
{
    if (a == nullptr)
        return 0;
    if (a->a_type == A_LONG)
        return a->a_w.w_long;
    if (a->a_type == A_FLOAT) {
        double f = a->a_w.w_float;
        // Out-of-range floats saturate rather than invoke undefined conversion.
        if (!(f == f))
            return 0;
        // 9.2233720368547758e18 is 2^63, the first double past INT64_MAX, so values at or beyond
        // plus or minus 2^63 saturate.
        if (f >= 9.2233720368547758e18)
            return INT64_MAX;
        if (f <= -9.2233720368547758e18)
            return INT64_MIN;
        return static_cast<t_atom_long>(f);
    }
    return 0;
}

t_atom_float atom_getfloat(const t_atom* a)
{
    if (a == nullptr)
        return 0;
    if (a->a_type == A_FLOAT)
        return a->a_w.w_float;
    if (a->a_type == A_LONG)
        return static_cast<double>(a->a_w.w_long);
    return 0;
}

t_symbol* atom_getsym(const t_atom* a)
{
    // A dollar symbol reads like a plain symbol; any other type, or a null symbol pointer, yields
    // the empty symbol rather than null.
    if (a != nullptr && (a->a_type == A_SYM || a->a_type == A_DOLLSYM) && a->a_w.w_sym != nullptr)
        return a->a_w.w_sym;
    return gensym("");
}

void* atom_getobj(const t_atom* a)
{
    return a != nullptr && a->a_type == A_OBJ ? a->a_w.w_obj : nullptr;
}

long atom_gettype(const t_atom* a)
{
    return a != nullptr ? a->a_type : long(A_NOTHING);
}

t_max_err atom_alloc_array(long minsize, long* ac, t_atom** av, char* alloc)
{
    if (ac == nullptr || av == nullptr)
        return MAX_ERR_INVALID_PTR;
    if (alloc != nullptr)
        *alloc = 0;
    // An existing array that is already large enough is kept, and *alloc stays 0 to show no array
    // was made here.
    if (*av != nullptr && *ac >= minsize)
        return MAX_ERR_NONE;
    // At least one atom is made even when minsize is 0 or negative, and the array is zeroed.
    long count = std::max(minsize, 1L);
    auto* fresh = reinterpret_cast<t_atom*>(sysmem_newptrclear(count * static_cast<long>(sizeof(t_atom))));
    if (fresh == nullptr)
        return MAX_ERR_OUT_OF_MEM;
    *av = fresh;
    *ac = count;
    if (alloc != nullptr)
        *alloc = 1;
    return MAX_ERR_NONE;
}

t_max_err atom_alloc(long* ac, t_atom** av, char* alloc)
{
    return atom_alloc_array(1, ac, av, alloc);
}

t_max_err atom_setparse(long* ac, t_atom** av, const char* parsestr)
{
    if (ac == nullptr || av == nullptr)
        return MAX_ERR_INVALID_PTR;
    std::vector<t_atom> atoms;
    try {
        atoms = AtomText::parse(parsestr != nullptr ? parsestr : "");
    } catch (const AtomText::ParseError&) {
        return MAX_ERR_GENERIC;
    }
    long count = static_cast<long>(atoms.size());
    // With no array given, one sized to the parse is made. With an array given, atoms beyond *ac
    // are dropped, so parsing "1 2 3" into 2 atoms sets *ac to 2.
    if (*av == nullptr) {
        *av = reinterpret_cast<t_atom*>(sysmem_newptrclear(std::max(count, 1L) * static_cast<long>(sizeof(t_atom))));
        if (*av == nullptr)
            return MAX_ERR_OUT_OF_MEM;
    } else {
        count = std::min(count, *ac);
    }
    std::copy(atoms.begin(), atoms.begin() + count, *av);
    *ac = count;
    return MAX_ERR_NONE;
}

t_max_err atom_gettext(long ac, t_atom* av, long* textsize, char** text, long)
{
    if (textsize == nullptr || text == nullptr || ac < 0 || (ac > 0 && av == nullptr))
        return MAX_ERR_INVALID_PTR;
    std::string s = AtomText::format(av, ac);
    long needed = static_cast<long>(s.size()) + 1;
    // A buffer is reused only when it holds the text and its terminator; otherwise a new one
    // replaces the pointer and *textsize is updated.
    if (*text == nullptr || *textsize < needed) {
        *text = sysmem_newptr(needed);
        if (*text == nullptr)
            return MAX_ERR_OUT_OF_MEM;
        *textsize = needed;
    }
    // needed counts the terminating zero, so the copy ends the string.
    std::memcpy(*text, s.c_str(), static_cast<size_t>(needed));
    return MAX_ERR_NONE;
}

} // extern "C"
