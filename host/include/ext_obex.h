// Classes, methods, attributes, objects and atoms.
#pragma once

#include "ext_mess.h"
#include "ext_proto.h"
#include "ext_sysmem.h"

BEGIN_USING_C_LINKAGE

#define CLASS_BOX gensym("box")
#define CLASS_NOBOX gensym("nobox")

// Attribute flags.
#define ATTR_FLAGS_NONE 0x00000000
#define ATTR_GET_OPAQUE 0x00000001
#define ATTR_SET_OPAQUE 0x00000002
#define ATTR_GET_OPAQUE_USER 0x00000100
#define ATTR_SET_OPAQUE_USER 0x00000200
#define ATTR_GET_DEFER 0x00010000
#define ATTR_GET_USURP 0x00020000
#define ATTR_GET_DEFER_LOW 0x00040000
#define ATTR_GET_USURP_LOW 0x00080000
#define ATTR_SET_DEFER 0x01000000
#define ATTR_SET_USURP 0x02000000
#define ATTR_SET_DEFER_LOW 0x04000000
#define ATTR_SET_USURP_LOW 0x08000000

// Classes. The type list after the last named argument ends with 0.
t_class* class_new(const char* name, const method mnew, const method mfree, long size, const method mmenu, short type, ...);
t_max_err class_addmethod(t_class* c, const method m, const char* name, ...);
t_max_err class_register(t_symbol* name_space, t_class* c);
t_class* class_findbyname(t_symbol* name_space, const t_symbol* classname);
t_max_err class_free(t_class* c);
t_max_err class_addattr(t_class* c, t_object* attr);
t_object* class_attr_get(t_class* c, t_symbol* attrname);
t_max_err class_attr_addattr_parse(t_class* c, const char* attrname, const char* attrname2, const t_symbol* type, long flags, const char* parsestr);
// The values from a format: one letter per argument, 's' a symbol, 'l' a
// long, 'i' an int, 'f' or 'd' a double.
t_max_err class_attr_addattr_format(t_class* c, const char* attrname, const char* attrname2, const t_symbol* type, long flags, const char* fmt, ...);
t_max_err class_attr_addattr_atoms(t_class* c, const char* attrname, const char* attrname2, const t_symbol* type, long flags, long ac, t_atom* av);
t_max_err class_parameter_init(t_class* c);

// Attributes stored at a byte offset of the object record. A null getter or
// setter reads or writes the field by its type: "char", "long" (a C long),
// "atom_long", "float32", "float64", "symbol", "atom" or "object".
t_object* attr_offset_new(const char* name, const t_symbol* type, long flags, const method mget, const method mset, long offset);
// An array of up to size elements; offsetcount (0: fixed size) locates a C long holding the count.
t_object* attr_offset_array_new(const char* name, t_symbol* type, long size, long flags, method mget, method mset, long offsetcount, long offset);
// Numbers given to the attribute are clipped to [min, max] before its setter sees them.
t_max_err attr_addfilter_clip(void* attr, double min, double max, long usemin, long usemax);

// Objects.
void* object_alloc(t_class* c);
void* object_new_typed(t_symbol* name_space, t_symbol* classname, long ac, t_atom* av);
t_max_err object_free(void* x);
// Calls the method with up to eight pointer-sized arguments; returns its result.
void* object_method(void* x, t_symbol* s, ...);
// Delivers a message as a patch cord would: typed methods, attributes, "anything".
t_max_err object_method_typed(void* x, t_symbol* s, long ac, t_atom* av, t_atom* rv);
method object_getmethod(void* x, t_symbol* s);
t_symbol* object_classname(void* x);
t_max_err object_obex_store(void* x, t_symbol* key, t_object* val);
t_max_err object_obex_lookup(void* x, t_symbol* key, t_object** val);
t_max_err object_parameter_setinfo(t_object* x, long kind, long ac, t_atom* av);

// Attributes of an object.
t_object* object_attr_get(void* x, t_symbol* attrname);
t_max_err object_attr_setvalueof(void* x, t_symbol* s, long argc, t_atom* argv);
t_max_err object_attr_getvalueof(void* x, t_symbol* s, long* argc, t_atom** argv);
t_max_err object_attr_setlong(void* x, t_symbol* s, t_atom_long c);
t_atom_long object_attr_getlong(void* x, t_symbol* s);
t_max_err object_attr_setfloat(void* x, t_symbol* s, t_atom_float c);
t_atom_float object_attr_getfloat(void* x, t_symbol* s);
t_max_err object_attr_setsym(void* x, t_symbol* s, t_symbol* c);
t_symbol* object_attr_getsym(void* x, t_symbol* s);
// Names of the object's attributes in the order of registration; the array
// is a memory block that the caller frees with sysmem_freeptr.
t_max_err object_attr_getnames(void* x, long* argc, t_symbol*** argv);
t_max_err object_attr_attr_setvalueof(void* x, t_symbol* attrname, t_symbol* attrname2, long argc, t_atom* argv);
t_max_err object_attr_attr_getvalueof(void* x, t_symbol* attrname, t_symbol* attrname2, long* argc, t_atom** argv);

// Attribute arguments of a box: "@name value ...".
long attr_args_offset(short ac, t_atom* av);
void attr_args_process(void* x, short ac, t_atom* av);

// Atoms.
t_max_err atom_setlong(t_atom* a, t_atom_long b);
t_max_err atom_setfloat(t_atom* a, double b);
t_max_err atom_setsym(t_atom* a, const t_symbol* b);
t_max_err atom_setobj(t_atom* a, void* b);
t_atom_long atom_getlong(const t_atom* a);
t_atom_float atom_getfloat(const t_atom* a);
t_symbol* atom_getsym(const t_atom* a);
void* atom_getobj(const t_atom* a);
long atom_gettype(const t_atom* a);
// Makes one atom available: uses *av when *ac and *av are set, else allocates.
t_max_err atom_alloc(long* ac, t_atom** av, char* alloc);
t_max_err atom_alloc_array(long minsize, long* ac, t_atom** av, char* alloc);
// Parses a text as a message box would; *av is allocated when null.
t_max_err atom_setparse(long* ac, t_atom** av, const char* parsestr);
// Writes the atoms as text into a new memory block (*text) of *textsize bytes.
t_max_err atom_gettext(long ac, t_atom* av, long* textsize, char** text, long flags);

t_max_err symbolarray_sort(long ac, t_symbol** av);

END_USING_C_LINKAGE

#include "ext_atomarray.h"
#include "ext_dictionary.h"
#include "ext_dictobj.h"
#include "ext_hashtab.h"
#include "ext_obex_util.h"
