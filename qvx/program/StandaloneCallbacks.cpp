/*
 * Implements the stand-alone callback set. Messages and errors are printed to the error file
 * unless the library is quiet; progress strings, the progress line and its closing lines are
 * always written there. Panic prints its text and ends the kernel, and the exit callback ends the
 * process with std::exit. Every write holds mutex_errfile, so output from part threads does not
 * interleave within a call.
 */
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "grelm/LangMessages.h"
#include "grelm/QVXCallbacks.h"
#include "framework/Module_Horloge.h"
#include "program/CallbackSets.h"

// The stand-alone set of the command-line program: everything is printed to
// the error file, an error does not interrupt the run, and the exit callback
// ends the process.

namespace {

// The clock's flag for a report interval given as a negative number.
constexpr int kPlainFormat = 1;

// Messages and errors take this same path, so an error is only printed and never stops the run.
void printUnlessQuiet(char const* format, va_list args)
{
    if (qvx_internal::quiet())
        return;
    std::lock_guard<std::mutex> lock(qvx_internal::mutex_errfile);
    std::vfprintf(gQVXCallbacks.errfile, format, args);
}

} // namespace

void prg_stdcbk_reportmessage(char const* format, va_list args) { printUnlessQuiet(format, args); }

void prg_stdcbk_reporterror(char const* format, va_list args) { printUnlessQuiet(format, args); }

// The lock is scoped so that the mutex is released before KernelExit is called.
void prg_stdcbk_panic(char const* text)
{
    {
        std::lock_guard<std::mutex> lock(qvx_internal::mutex_errfile);
        std::fprintf(gQVXCallbacks.errfile, "**** PANIC: %s \n", text);
    }
    ::KernelExit(-1);
}

void prg_stdcbk_setprogressstring(P_handle*, char const* text)
{
    std::lock_guard<std::mutex> lock(qvx_internal::mutex_errfile);
    std::fprintf(gQVXCallbacks.errfile, "%s\n", text);
    // The flush makes each progress string appear at once.
    std::fflush(gQVXCallbacks.errfile);
}

void prg_stdcbk_reportprogress(P_handle*, double start, double length, double current, void* data)
{
    std::lock_guard<std::mutex> lock(qvx_internal::mutex_errfile);
    std::FILE* const out = gQVXCallbacks.errfile;
    // The carriage return makes each report overwrite the previous line; without clock data only
    // the return is written.
    std::fputc('\r', out);
    if (!data)
        return;
    Module_Horloge const* const clock = static_cast<Module_Horloge const*>(data);
    if (clock->indent)
        std::fputs(clock->indent, out);
    double const seconds = std::max(0.0, current);
    bool const plain = (clock->flags & kPlainFormat) != 0;
    if (length > 0.0) {
        // The percentage is the elapsed share of the length, clamped at 0: start 0, length 20 and
        // current 5 give 25.0%. With no positive length only the seconds are shown. Without the
        // plain flag the text is wrapped in reverse-video escapes.
        double const percent = std::max(0.0, (current - start) * 100.0 / length);
        if (plain)
            std::fprintf(out, "Progress: %.4f sec. %.1f%%", seconds, percent);
        else
            std::fprintf(out, "\x1b[7mProgress: %.4f sec. (%.1f%%)\x1b[0m", seconds, percent);
    } else if (plain) {
        std::fprintf(out, "Progress: %.4f sec.", seconds);
    } else {
        std::fprintf(out, "\x1b[7mProgress: %.4f sec.\x1b[0m", seconds);
    }
}

void prg_stdcbk_closeprogress(P_handle*)
{
    std::lock_guard<std::mutex> lock(qvx_internal::mutex_errfile);
    std::fputs("\n\n", gQVXCallbacks.errfile);
}

void prg_stdcbk_exitqvx(int status) { std::exit(status); }
