#pragma once

// One-time start-up of the library: the callback set that every diagnostic
// goes through, chosen once per process, and the error file it writes to.

#include <atomic>
#include <mutex>

struct QVXCallbackRec;

namespace qvx_2_99_94 {

// Installs the stand-alone or the embedded callback set unless a set is
// already installed; returns true.
bool initLibrary(bool standalone);

} // namespace qvx_2_99_94

namespace qvx_internal {

extern std::atomic<bool> qvx_is_initialized;
extern std::mutex mutex_init_qvx;
extern std::mutex mutex_callbacks;

// The constant revision text of the library's main unit.
char const* version_qvx();

} // namespace qvx_internal

// Installs one of the two built-in callback sets, once per process.
void init_qvx_callbacks(bool standalone);
// Installs the embedded set with the caller's non-null callbacks in place of
// its replaceable ones (never the exit callback or the error file); changes
// nothing once a set is installed.
void set_qvx_callbacks(QVXCallbackRec* record);
// Selects the error file: "stderr" or a file opened for appending. A file
// that cannot be opened leaves the current one after a warning.
void set_errorfile(char const* name);
