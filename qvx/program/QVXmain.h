#pragma once

// The kernel entry of the library: configures a run from an argument vector,
// builds its graph and either runs it to its end (autonomous mode, the
// stand-alone program) or hands it back to be driven by the caller.

struct Globals;
struct P_handle;

namespace qvx_2_99_94 {

// Null after help or information only, and after an autonomous run; else the
// run (a Globals seen as its base). A driven caller gets failures thrown as
// QVXError, with nothing of the run left behind.
P_handle* QVXmain(int argc, char const* const* argv, bool autonomousMode, void*, int, char const*);

} // namespace qvx_2_99_94

namespace qvx_internal {

// Stops the run's part threads, joins them, releases its patches and deletes it.
void destroyRun(Globals* globals);

} // namespace qvx_internal
