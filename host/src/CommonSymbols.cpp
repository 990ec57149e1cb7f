// The host's table of common symbols.

#include "commonsyms.h"

#include "ext_proto.h"

// Built once on first use by interning each listed name; s_nothing is filled separately with
// gensym of an empty string.
extern "C" t_common_symbols_table* common_symbols_gettable(void)
{
    static t_common_symbols_table* table = [] {
        auto* t = new t_common_symbols_table {};
#define MAXHOST_FILL_COMMON_SYMBOL(name) t->s_##name = gensym(#name);
        MAXHOST_COMMON_SYMBOLS(MAXHOST_FILL_COMMON_SYMBOL)
#undef MAXHOST_FILL_COMMON_SYMBOL
        t->s_nothing = gensym("");
        return t;
    }();
    return table;
}
