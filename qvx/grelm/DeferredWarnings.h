#pragma once

// Warnings that can arise while a run plays on a real-time thread. By
// default the caller reports them as it always has; once a host asks for it,
// they are kept instead, formatted into fixed slots without a lock or an
// allocation, for the host to take and show from a thread of its own.

namespace qvx_internal {

// Process-wide: keep the warnings from now on (true), or let callers report them.
void deferWarnings(bool on);
// Keeps the formatted warning when warnings are deferred: true; false
// otherwise (the caller reports it). A warning that finds every slot taken
// is dropped.
bool deferWarning(char const* format, ...) __attribute__((format(printf, 1, 2)));

// Where a warning goes when warnings are not deferred.
enum class WarningSink { report, standardError };
// A warning of the playing side: kept when warnings are deferred, else
// written where it has always gone (the library's report or standard error).
void warnWhilePlaying(WarningSink sink, char const* format, ...) __attribute__((format(printf, 2, 3)));
// True when a kept warning waits.
bool warningWaiting();
// The oldest kept warning, without its leading and trailing line breaks,
// into out: false when none waits.
bool takeWarning(char* out, int size);

} // namespace qvx_internal
