// Kept apart from the table pointer so that a module may define its own
// common_symbols_init and still take the pointer from here.

#include "commonsyms.h"

void common_symbols_init(void)
{
    _common_symbols = common_symbols_gettable();
}
