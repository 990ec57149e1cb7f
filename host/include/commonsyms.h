// The table of symbols the host makes once, and the module's pointer to it.
#pragma once

#include "ext_mess.h"

// An X-macro list: each name is handed to X, so one list yields a table field s_<name> for every
// entry. The _sym_ macros below are written by hand, so a new name needs its own define there.
// Field order follows this list. Modules reach the table only through a pointer to this struct, so
// host and module must be built from the same list, or they read each other's fields at the wrong
// offsets.
#define MAXHOST_COMMON_SYMBOLS(X) \
    X(anything) X(append) X(assist) X(atom) X(atom_long) X(attr_modified) X(bang) X(box) \
    X(buffer_modified) X(char) X(clear) X(default) X(dictionary) X(dimension) X(done) X(dsp) \
    X(dsp64) X(dumpout) X(embed) X(enable) X(float) X(float32) X(float64) X(free) X(FullPacket) \
    X(get) X(getname) X(gettype) X(globalsymbol_binding) X(globalsymbol_unbinding) X(int) \
    X(label) X(list) X(long) X(modified) X(multichannelsignal) X(new) X(nobox) X(none) X(notify) \
    X(object) X(parameter_enable) X(patcherview) X(patching_rect) X(patching_size) \
    X(presentation_rect) X(presentation_size) X(rect) X(set) X(setvalueof) X(getvalueof) \
    X(signal) X(state) X(style) X(symbol)

// The typedef lets C code name the table type without the struct keyword.
BEGIN_USING_C_LINKAGE

typedef struct _common_symbols_table {
// Token pasting puts the s_ prefix on the name. That makes names that are keywords (int, float,
// char, long, default, new) valid field names. The helper macro is undefined at once so that it
// does not leak to includers.
#define MAXHOST_COMMON_SYMBOL_FIELD(name) t_symbol* s_##name;
    // One symbol pointer per listed name, in list order. The empty symbol's field follows these,
    // outside the list.
    MAXHOST_COMMON_SYMBOLS(MAXHOST_COMMON_SYMBOL_FIELD)
#undef MAXHOST_COMMON_SYMBOL_FIELD
    t_symbol* s_nothing; // the empty symbol
} t_common_symbols_table;

// Owned by the host, valid for the life of the process.
t_common_symbols_table* common_symbols_gettable(void);

// The module's copy of the table pointer; common_symbols_init fills it.
extern t_common_symbols_table* _common_symbols;
// Every _sym_ macro dereferences _common_symbols, so a module must call this before evaluating any
// of them.
void common_symbols_init(void);

// Ends the block of declarations opened with the linkage macro above.
END_USING_C_LINKAGE

#define _sym_nothing (_common_symbols->s_nothing)
#define _sym_anything (_common_symbols->s_anything)
#define _sym_append (_common_symbols->s_append)
#define _sym_assist (_common_symbols->s_assist)
#define _sym_atom (_common_symbols->s_atom)
#define _sym_atom_long (_common_symbols->s_atom_long)
#define _sym_attr_modified (_common_symbols->s_attr_modified)
#define _sym_bang (_common_symbols->s_bang)
#define _sym_box (_common_symbols->s_box)
#define _sym_buffer_modified (_common_symbols->s_buffer_modified)
#define _sym_char (_common_symbols->s_char)
#define _sym_clear (_common_symbols->s_clear)
#define _sym_default (_common_symbols->s_default)
#define _sym_dictionary (_common_symbols->s_dictionary)
#define _sym_dimension (_common_symbols->s_dimension)
#define _sym_done (_common_symbols->s_done)
#define _sym_dsp (_common_symbols->s_dsp)
#define _sym_dsp64 (_common_symbols->s_dsp64)
#define _sym_dumpout (_common_symbols->s_dumpout)
#define _sym_embed (_common_symbols->s_embed)
#define _sym_enable (_common_symbols->s_enable)
#define _sym_float (_common_symbols->s_float)
#define _sym_float32 (_common_symbols->s_float32)
#define _sym_float64 (_common_symbols->s_float64)
#define _sym_free (_common_symbols->s_free)
#define _sym_FullPacket (_common_symbols->s_FullPacket)
#define _sym_get (_common_symbols->s_get)
#define _sym_getname (_common_symbols->s_getname)
#define _sym_gettype (_common_symbols->s_gettype)
#define _sym_globalsymbol_binding (_common_symbols->s_globalsymbol_binding)
#define _sym_globalsymbol_unbinding (_common_symbols->s_globalsymbol_unbinding)
#define _sym_int (_common_symbols->s_int)
#define _sym_label (_common_symbols->s_label)
#define _sym_list (_common_symbols->s_list)
#define _sym_long (_common_symbols->s_long)
#define _sym_modified (_common_symbols->s_modified)
#define _sym_multichannelsignal (_common_symbols->s_multichannelsignal)
#define _sym_new (_common_symbols->s_new)
#define _sym_nobox (_common_symbols->s_nobox)
#define _sym_none (_common_symbols->s_none)
#define _sym_notify (_common_symbols->s_notify)
#define _sym_object (_common_symbols->s_object)
#define _sym_parameter_enable (_common_symbols->s_parameter_enable)
#define _sym_patcherview (_common_symbols->s_patcherview)
#define _sym_patching_rect (_common_symbols->s_patching_rect)
#define _sym_patching_size (_common_symbols->s_patching_size)
#define _sym_presentation_rect (_common_symbols->s_presentation_rect)
#define _sym_presentation_size (_common_symbols->s_presentation_size)
#define _sym_rect (_common_symbols->s_rect)
#define _sym_set (_common_symbols->s_set)
#define _sym_setvalueof (_common_symbols->s_setvalueof)
#define _sym_getvalueof (_common_symbols->s_getvalueof)
#define _sym_signal (_common_symbols->s_signal)
#define _sym_state (_common_symbols->s_state)
#define _sym_style (_common_symbols->s_style)
#define _sym_symbol (_common_symbols->s_symbol)
