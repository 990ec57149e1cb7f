/*
 * Holds the callback table and the error-file mutex; reportMessageV prefers the installed
 * callback, otherwise writing to errfile under that lock.
 */
#include "grelm/QVXCallbacks.h"

QVXCallbackRec gQVXCallbacks;

namespace qvx_internal {

std::mutex mutex_errfile;

void reportMessageV(char const* format, va_list args)
{
    if (gQVXCallbacks.reportMessage) {
        gQVXCallbacks.reportMessage(format, args);
        return;
    }
    std::lock_guard<std::mutex> lock(mutex_errfile);
    std::vfprintf(gQVXCallbacks.errfile, format, args);
}

} // namespace qvx_internal
