#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "framework/LangMessages.h"
#include "framework/QVXCallbacks.h"
#include "framework/QVXError.h"
#include "program/CallbackSets.h"

// The stand-alone set of the command-line program: everything is printed to
// the error file, an error does not interrupt the run, and the exit callback
// ends the process.

namespace {

bool quiet() { return qvx_internal::l_quiet.load(std::memory_order_relaxed) != 0; }

void printUnlessQuiet(char const* format, va_list args)
{
    if (quiet())
        return;
    std::lock_guard<std::mutex> lock(qvx_internal::mutex_errfile);
    std::vfprintf(gQVXCallbacks.errfile, format, args);
}

} // namespace

void prg_stdcbk_reportmessage(char const* format, va_list args) { printUnlessQuiet(format, args); }

void prg_stdcbk_reporterror(char const* format, va_list args) { printUnlessQuiet(format, args); }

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
    std::fflush(gQVXCallbacks.errfile);
}

void prg_stdcbk_reportprogress(P_handle*, double, double, double, void* data)
{
    {
        std::lock_guard<std::mutex> lock(qvx_internal::mutex_errfile);
        std::fputc('\r', gQVXCallbacks.errfile);
    }
    if (!data)
        return;
    throw qvx_2_99_94::InternalError("prg_stdcbk_reportprogress: ", "the clock's progress line is not built yet\n", -1);
}

void prg_stdcbk_closeprogress(P_handle*)
{
    std::lock_guard<std::mutex> lock(qvx_internal::mutex_errfile);
    std::fputs("\n\n", gQVXCallbacks.errfile);
}

void prg_stdcbk_exitqvx(int status) { std::exit(status); }
