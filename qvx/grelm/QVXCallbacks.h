#pragma once

// The process-wide table through which every diagnostic of the library
// leaves it. The program layer installs one of its callback sets once; until
// then the message operations write to the standard error stream.

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <mutex>

struct P_handle;

struct QVXCallbackRec {
    std::int64_t version = 2;
    std::int64_t count = 6;
    void (*reportMessage)(char const* format, va_list args) = nullptr;
    void (*reportError)(char const* format, va_list args) = nullptr;
    void (*panic)(char const* text) = nullptr;
    void (*setProgressString)(P_handle* run, char const* text) = nullptr;
    void (*reportProgress)(P_handle* run, double start, double length, double current, void* data) = nullptr;
    void (*closeProgress)(P_handle* run) = nullptr;
    void (*exit)(int code) = nullptr;
    // The error file and its name ("stderr" once a set is installed), both
    // guarded by qvx_internal::mutex_errfile.
    std::FILE* errfile = stderr;
    char errfilename[1024] = "";
};

extern QVXCallbackRec gQVXCallbacks;

namespace qvx_internal {

// Held by every writer of the error file and while it is switched.
extern std::mutex mutex_errfile;

// Hands a format and its arguments to the report-message operation (or to
// the standard error stream while no callback set is installed).
void reportMessageV(char const* format, va_list args);

} // namespace qvx_internal
