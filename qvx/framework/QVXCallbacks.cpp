/*
 * Passes messages to the reportMessage callback when one is set, else prints them to errfile or,
 * failing that, stderr.
 */
#include "framework/QVXCallbacks.h"

QVXCallbackRec gQVXCallbacks;

namespace qvx_internal {

void reportMessageV(char const* format, va_list args)
{
    if (gQVXCallbacks.reportMessage) {
        gQVXCallbacks.reportMessage(format, args);
        return;
    }
    std::vfprintf(gQVXCallbacks.errfile ? gQVXCallbacks.errfile : stderr, format, args);
}

} // namespace qvx_internal
