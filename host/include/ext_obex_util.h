// Shorthands for declaring attributes and their attribute attributes.
#pragma once

#include "ext_mess.h"

// The argument is turned into text, not evaluated, so USESYM(long) becomes gensym("long"); this
// lets type names that are C keywords be written bare.
#define USESYM(x) gensym(#x)

// Null getter and setter make the host read and write the field directly by the type name given;
// the offset comes from offsetof, so structmember must name a member of structname, and the
// field's C type must match the type name.
#define MAXHOST_CLASS_ATTR(c, attrname, flags, type, structname, structmember) \
    class_addattr((c), attr_offset_new(attrname, gensym(type), (flags), (method)0L, (method)0L, calcoffset(structname, structmember)))
// An offsetcount of 0 fixes the array's length at size.
#define MAXHOST_CLASS_ATTR_ARRAY(c, attrname, flags, type, structname, structmember, size) \
    class_addattr((c), attr_offset_array_new(attrname, gensym(type), (size), (flags), (method)0L, (method)0L, 0L, calcoffset(structname, structmember)))
// The offset of sizemember is passed as offsetcount, so the element count lives in a C long of the
// same record, and maxsize bounds it.
#define MAXHOST_CLASS_ATTR_VARSIZE(c, attrname, flags, type, structname, structmember, sizemember, maxsize) \
    class_addattr((c), attr_offset_array_new(attrname, gensym(type), (maxsize), (flags), (method)0L, (method)0L, \
                                             calcoffset(structname, sizemember), calcoffset(structname, structmember)))

#define CLASS_ATTR_CHAR(c, attrname, flags, structname, structmember) MAXHOST_CLASS_ATTR(c, attrname, flags, "char", structname, structmember)
// "long" means a C long member, while CLASS_ATTR_ATOM_LONG passes "atom_long" for a t_atom_long
// member; both are long in ext_prefix.h, but the type names differ.
#define CLASS_ATTR_LONG(c, attrname, flags, structname, structmember) MAXHOST_CLASS_ATTR(c, attrname, flags, "long", structname, structmember)
#define CLASS_ATTR_ATOM_LONG(c, attrname, flags, structname, structmember) MAXHOST_CLASS_ATTR(c, attrname, flags, "atom_long", structname, structmember)
// "float32" expects a C float member and CLASS_ATTR_DOUBLE's "float64" a double; pairing a member
// with the wrong macro makes the host read the wrong number of bytes.
#define CLASS_ATTR_FLOAT(c, attrname, flags, structname, structmember) MAXHOST_CLASS_ATTR(c, attrname, flags, "float32", structname, structmember)
#define CLASS_ATTR_DOUBLE(c, attrname, flags, structname, structmember) MAXHOST_CLASS_ATTR(c, attrname, flags, "float64", structname, structmember)
#define CLASS_ATTR_SYM(c, attrname, flags, structname, structmember) MAXHOST_CLASS_ATTR(c, attrname, flags, "symbol", structname, structmember)
#define CLASS_ATTR_ATOM(c, attrname, flags, structname, structmember) MAXHOST_CLASS_ATTR(c, attrname, flags, "atom", structname, structmember)
#define CLASS_ATTR_OBJ(c, attrname, flags, structname, structmember) MAXHOST_CLASS_ATTR(c, attrname, flags, "object", structname, structmember)

#define CLASS_ATTR_CHAR_ARRAY(c, attrname, flags, structname, structmember, size) MAXHOST_CLASS_ATTR_ARRAY(c, attrname, flags, "char", structname, structmember, size)
#define CLASS_ATTR_LONG_ARRAY(c, attrname, flags, structname, structmember, size) MAXHOST_CLASS_ATTR_ARRAY(c, attrname, flags, "long", structname, structmember, size)
#define CLASS_ATTR_FLOAT_ARRAY(c, attrname, flags, structname, structmember, size) MAXHOST_CLASS_ATTR_ARRAY(c, attrname, flags, "float32", structname, structmember, size)
#define CLASS_ATTR_DOUBLE_ARRAY(c, attrname, flags, structname, structmember, size) MAXHOST_CLASS_ATTR_ARRAY(c, attrname, flags, "float64", structname, structmember, size)
#define CLASS_ATTR_SYM_ARRAY(c, attrname, flags, structname, structmember, size) MAXHOST_CLASS_ATTR_ARRAY(c, attrname, flags, "symbol", structname, structmember, size)
#define CLASS_ATTR_ATOM_ARRAY(c, attrname, flags, structname, structmember, size) MAXHOST_CLASS_ATTR_ARRAY(c, attrname, flags, "atom", structname, structmember, size)

// Variable-size forms exist only for long, float64, symbol and atom elements.
#define CLASS_ATTR_LONG_VARSIZE(c, attrname, flags, structname, structmember, sizemember, maxsize) \
    MAXHOST_CLASS_ATTR_VARSIZE(c, attrname, flags, "long", structname, structmember, sizemember, maxsize)
#define CLASS_ATTR_DOUBLE_VARSIZE(c, attrname, flags, structname, structmember, sizemember, maxsize) \
    MAXHOST_CLASS_ATTR_VARSIZE(c, attrname, flags, "float64", structname, structmember, sizemember, maxsize)
#define CLASS_ATTR_SYM_VARSIZE(c, attrname, flags, structname, structmember, sizemember, maxsize) \
    MAXHOST_CLASS_ATTR_VARSIZE(c, attrname, flags, "symbol", structname, structmember, sizemember, maxsize)
#define CLASS_ATTR_ATOM_VARSIZE(c, attrname, flags, structname, structmember, sizemember, maxsize) \
    MAXHOST_CLASS_ATTR_VARSIZE(c, attrname, flags, "atom", structname, structmember, sizemember, maxsize)

// Looks up an attribute the class already has, so this must come after the CLASS_ATTR_* line that
// added it; the do-while(0) makes the macro one statement after an if.
#define CLASS_ATTR_ACCESSORS(c, attrname, getter, setter) \
    do { \
        t_object* maxhost_attr_ = class_attr_get((c), gensym(attrname)); \
        object_method(maxhost_attr_, gensym("setmethod"), gensym("get"), (method)(getter)); \
        object_method(maxhost_attr_, gensym("setmethod"), gensym("set"), (method)(setter)); \
    } while (0)

// Reads the flags through "getflags", ORs in the new bits and writes them back, passing them as a
// pointer-sized integer; for example, flags 0x1 with ATTR_SET_OPAQUE (0x2) become 0x3.
#define CLASS_ATTR_ADD_FLAGS(c, attrname, add) \
    do { \
        t_object* maxhost_attr_ = class_attr_get((c), gensym(attrname)); \
        long maxhost_flags_ = (long)(t_ptr_int)object_method(maxhost_attr_, gensym("getflags")); \
        object_method(maxhost_attr_, gensym("setflags"), (void*)(t_ptr_int)(maxhost_flags_ | (long)(add))); \
    } while (0)
// Clears the given bits in the same read-modify-write way: 0x3 with 0x1 removed leaves 0x2.
#define CLASS_ATTR_REMOVE_FLAGS(c, attrname, remove) \
    do { \
        t_object* maxhost_attr_ = class_attr_get((c), gensym(attrname)); \
        long maxhost_flags_ = (long)(t_ptr_int)object_method(maxhost_attr_, gensym("getflags")); \
        object_method(maxhost_attr_, gensym("setflags"), (void*)(t_ptr_int)(maxhost_flags_ & ~(long)(remove))); \
    } while (0)

// usemax is 0, so the 0 passed as max is ignored and only the lower bound clips.
#define CLASS_ATTR_FILTER_MIN(c, attrname, minval) attr_addfilter_clip(class_attr_get((c), gensym(attrname)), (minval), 0, 1, 0)
// usemin is 0, so only the upper bound applies.
#define CLASS_ATTR_FILTER_MAX(c, attrname, maxval) attr_addfilter_clip(class_attr_get((c), gensym(attrname)), 0, (maxval), 0, 1)
// Both bounds apply; for example, limits 0 and 1 turn 1.5 into 1 before the setter sees it.
#define CLASS_ATTR_FILTER_CLIP(c, attrname, minval, maxval) attr_addfilter_clip(class_attr_get((c), gensym(attrname)), (minval), (maxval), 1, 1)

// Sets the attribute attribute attrname2 of attribute attrname to the value parsed from parsestr
// in the given type.
#define CLASS_ATTR_ATTR_PARSE(c, attrname, attrname2, type, flags, parsestr) \
    class_attr_addattr_parse((c), (attrname), (attrname2), (type), (flags), (parsestr))

// The default is parsed in the attribute's own type.
#define CLASS_ATTR_DEFAULT(c, attrname, flags, parsestr) \
    do { \
        t_symbol* maxhost_type_ = (t_symbol*)object_method(class_attr_get((c), gensym(attrname)), gensym("gettype")); \
        class_attr_addattr_parse((c), (attrname), "default", maxhost_type_, (flags), (parsestr)); \
    } while (0)
// Marks the attribute for saving by setting its "save" attribute attribute to the long 1.
#define CLASS_ATTR_SAVE(c, attrname, flags) CLASS_ATTR_ATTR_PARSE(c, attrname, "save", USESYM(long), flags, "1")
// Sets the default first and then the save mark; each step looks the attribute up again.
#define CLASS_ATTR_DEFAULT_SAVE(c, attrname, flags, parsestr) \
    do { \
        CLASS_ATTR_DEFAULT(c, attrname, flags, parsestr); \
        CLASS_ATTR_SAVE(c, attrname, flags); \
    } while (0)
// The label text is parsed as a symbol, as is the style text of the next macro.
#define CLASS_ATTR_LABEL(c, attrname, flags, labelstr) CLASS_ATTR_ATTR_PARSE(c, attrname, "label", USESYM(symbol), flags, labelstr)
#define CLASS_ATTR_STYLE(c, attrname, flags, stylestr) CLASS_ATTR_ATTR_PARSE(c, attrname, "style", USESYM(symbol), flags, stylestr)
#define CLASS_ATTR_STYLE_LABEL(c, attrname, flags, stylestr, labelstr) \
    do { \
        CLASS_ATTR_STYLE(c, attrname, flags, stylestr); \
        CLASS_ATTR_LABEL(c, attrname, flags, labelstr); \
    } while (0)
// Sets the style to "enum" and stores the allowed values as atoms parsed from parsestr.
#define CLASS_ATTR_ENUM(c, attrname, flags, parsestr) \
    do { \
        CLASS_ATTR_STYLE(c, attrname, flags, "enum"); \
        CLASS_ATTR_ATTR_PARSE(c, attrname, "enumvals", USESYM(atom), flags, parsestr); \
    } while (0)
// Differs from CLASS_ATTR_ENUM only in the style symbol it sets.
#define CLASS_ATTR_ENUMINDEX(c, attrname, flags, parsestr) \
    do { \
        CLASS_ATTR_STYLE(c, attrname, flags, "enumindex"); \
        CLASS_ATTR_ATTR_PARSE(c, attrname, "enumvals", USESYM(atom), flags, parsestr); \
    } while (0)
// Category and order come from parsed text: a symbol and a long.
#define CLASS_ATTR_CATEGORY(c, attrname, flags, parsestr) CLASS_ATTR_ATTR_PARSE(c, attrname, "category", USESYM(symbol), flags, parsestr)
#define CLASS_ATTR_ORDER(c, attrname, flags, parsestr) CLASS_ATTR_ATTR_PARSE(c, attrname, "order", USESYM(long), flags, parsestr)
// These three each set a long attribute attribute to 1.
#define CLASS_ATTR_INVISIBLE(c, attrname, flags) CLASS_ATTR_ATTR_PARSE(c, attrname, "invisible", USESYM(long), flags, "1")
#define CLASS_ATTR_PAINT(c, attrname, flags) CLASS_ATTR_ATTR_PARSE(c, attrname, "paint", USESYM(long), flags, "1")
#define CLASS_ATTR_BASIC(c, attrname, flags) CLASS_ATTR_ATTR_PARSE(c, attrname, "basic", USESYM(long), flags, "1")
