// Symbols, atoms, objects and classes.
#pragma once

#include "ext_prefix.h"

BEGIN_USING_C_LINKAGE

struct object;

typedef struct symbol {
    char* s_name;
    struct object* s_thing;
} t_symbol;

union word {
    t_atom_long w_long;
    t_atom_float w_float;
    struct symbol* w_sym;
    struct object* w_obj;
};

// One tagged value: a 16-bit type word and an 8-byte value.
typedef struct atom {
    short a_type;
    union word a_w;
} t_atom;

enum e_max_atomtypes {
    A_NOTHING = 0,
    A_LONG = 1,
    A_FLOAT = 2,
    A_SYM = 3,
    A_OBJ = 4,
    A_DEFLONG = 5,
    A_DEFFLOAT = 6,
    A_DEFSYM = 7,
    A_GIMME = 8,
    A_CANT = 9,
    A_SEMI = 10,
    A_COMMA = 11,
    A_DOLLAR = 12,
    A_DOLLSYM = 13,
    A_GIMMEBACK = 14
};

enum e_max_errorcodes {
    MAX_ERR_NONE = 0,
    MAX_ERR_GENERIC = -1,
    MAX_ERR_INVALID_PTR = -2,
    MAX_ERR_DUPLICATE = -3,
    MAX_ERR_OUT_OF_MEM = -4
};

struct maxhost_record;

// The header every object record begins with. Its contents belong to the host.
typedef struct object {
    struct maxhost_record* o_host;
    t_ptr_uint o_magic;
} t_object;

struct maxhost_class;

typedef struct maxclass {
    t_symbol* c_sym;
    long c_flags;
    long c_size;
    method c_new;
    method c_free;
    struct maxhost_class* c_host;
} t_class;

// Class flags.
#define CLASS_FLAG_BOX 0x00000001L
#define CLASS_FLAG_NEWDICTIONARY 0x00000004L
#define CLASS_FLAG_REGISTERED 0x00000008L

typedef struct maxhost_outlet t_outlet;
typedef struct maxhost_inlet t_inlet;

END_USING_C_LINKAGE
