/*
 * Implements the embedded callback set. Messages and errors are written under the error-file mutex
 * unless the library is quiet. Errors and panics then throw KernelExit carrying their text.
 * Progress is stored on the run handle, and the close and exit callbacks do nothing.
 */
#include <cstdio>
#include <mutex>
#include <string>

#include "framework/P_handle.h"
#include "grelm/LangMessages.h"
#include "grelm/QVXCallbacks.h"
#include "grelm/QVXError.h"
#include "program/CallbackSets.h"

// The embedded set: reports go to the error file, fatal reports become
// KernelExit for the public interface to catch, and the process never ends.

namespace {

constexpr std::size_t kErrorTextLength = 1024;

} // namespace

void so_stdcbk_reportmessage(char const* format, va_list args)
{
    if (qvx_internal::quiet())
        return;
    std::lock_guard<std::mutex> lock(qvx_internal::mutex_errfile);
    std::vfprintf(gQVXCallbacks.errfile, format, args);
    std::fflush(gQVXCallbacks.errfile);
}

void so_stdcbk_reporterror(char const* format, va_list args)
{
    {
        std::lock_guard<std::mutex> lock(qvx_internal::mutex_errfile);
        if (!qvx_internal::quiet() && gQVXCallbacks.errfile != stderr) {
            // args is read twice, here and by vsnprintf below, and a consumed va_list cannot be
            // reused, so printing uses a copy. With stderr as the error file nothing is printed,
            // and the text reaches the caller only through the exception.
            va_list copy;
            va_copy(copy, args);
            std::vfprintf(gQVXCallbacks.errfile, format, copy);
            va_end(copy);
        }
    }
    char text[kErrorTextLength];
    // Texts longer than 1023 characters are cut to fit the buffer.
    std::vsnprintf(text, sizeof text, format, args);
    throw qvx_2_99_94::KernelExit(-1, text);
}

void so_stdcbk_panic(char const* text)
{
    {
        std::lock_guard<std::mutex> lock(qvx_internal::mutex_errfile);
        if (!qvx_internal::quiet() && gQVXCallbacks.errfile != stderr)
            std::fprintf(gQVXCallbacks.errfile, "**** PANIC: %s \n", text);
    }
    throw qvx_2_99_94::KernelExit(-1, text);
}

void so_stdcbk_setprogressstring(P_handle* run, char const* text)
{
    run->statusMessage = std::string("Quavix ") + (text ? text : "Computing ...");
}

void so_stdcbk_reportprogress(P_handle* run, double start, double length, double current, void*)
{
    // The fraction of the span done: start 0, length 10 and current 2.5 give 0.25; a zero or
    // negative length gives 0.
    run->progressPosition = length > 0.0 ? (current - start) / length : 0.0;
    run->progressReported = true;
}

void so_stdcbk_closeprogress(P_handle*) {}

void so_stdcbk_exitqvx(int) {}
