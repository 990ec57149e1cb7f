// Each module's own pointer to the host's common-symbol table.

#include "commonsyms.h"

t_common_symbols_table* _common_symbols = nullptr;
