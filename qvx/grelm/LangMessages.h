#pragma once

// The library's message catalogue and diagnostic output: texts looked up by
// key ("area:name"), printf-style warnings and informational lines, aligned
// parameter lines, and the fatal path, which raises KernelExit instead of
// printing.

#include <atomic>
#include <cstdarg>
#include <mutex>
#include <string>

namespace qvx_internal {

// While non-zero, every output operation of this unit prints nothing.
extern std::atomic<int> l_quiet;
inline bool quiet() { return l_quiet.load(std::memory_order_relaxed) != 0; }
extern std::mutex mutex_langmessages;
extern std::mutex mutex_debug_messages;

} // namespace qvx_internal

// Names of the environment variables that choose folders: the catalogue's
// ("QVXADMIN") and the parameter files' ("QVXPARAMS").
extern char const* const qvxadmin_env[2];

// Loads the catalogue of a language once per process; baseFolder is the
// folder of the executable (a "/" is appended when it lacks one).
void LoadMessages(std::string& baseFolder, char const* language);
// The text of a key, or the key itself when it has none.
char const* LookupMessage(char const* key);
// Writes the relative file name of an area into out (1024 characters).
void MakeFilePathName(char const* language, char const* area, char* out);
void fillLangMessagesFiles(char const* language);
// The relative catalogue file names built by fillLangMessagesFiles (24 names, then null).
char const* const* langMessagesFiles();

void ComplexWarning(char const* format, ...) __attribute__((format(printf, 1, 2)));
void ComplexWarningV(char const* format, va_list args);
void ComplexMessage(char const* format, ...) __attribute__((format(printf, 1, 2)));
void ComplexParamMess(char const* format, ...) __attribute__((format(printf, 1, 2)));
void ComplexMessageBlocked(char const* format, ...) __attribute__((format(printf, 1, 2)));
void CreateMessageString(std::string& out, char const* format, ...) __attribute__((format(printf, 2, 3)));
void set_quiet();
void unset_quiet();

[[noreturn]] void MessageDie(char const* format, ...) __attribute__((format(printf, 1, 2)));
// Ends a run: code 0 is an early end without error, any other code an error.
// Code that uses namespace qvx_2_99_94 calls it as ::KernelExit, since the
// exception class of the same name is found there too.
[[noreturn]] void KernelExit(int code);

char SkipWhiteSpaceBIS(char** cursor);
char const* version_langmessages();
