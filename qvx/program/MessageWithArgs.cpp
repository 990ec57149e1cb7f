/*
 * Looks up the catalogue text for key and, unless the library is quiet, reports it with the
 * variadic arguments through reportMessageV; both line feeds go through ComplexMessage.
 */
#include "program/MessageWithArgs.h"

#include <cstdarg>

#include "grelm/LangMessages.h"
#include "grelm/QVXCallbacks.h"

void MESSAGE_with_args(char const* key, ...)
{
    ComplexMessage("\n");
    char const* const text = LookupMessage(key);
    if (!qvx_internal::quiet()) {
        va_list args;
        va_start(args, key);
        qvx_internal::reportMessageV(text, args);
        va_end(args);
    }
    ComplexMessage("\n");
}
