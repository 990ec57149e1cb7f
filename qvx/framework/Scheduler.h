#pragma once

// The scheduler of a run cut into parts: each part advances every channel's
// stretch of the patch between two thread connectors; a part that ends wakes
// its neighbours, joins the part after it and takes over its failure, so
// that the driver of the first part sees every failure of the run.

#include <atomic>

struct Globals;

namespace qvx_internal {

// Interrupts received; a part allowed to stop ends at its next pass.
extern std::atomic<int> control_c_count;

// The interrupt handler: a second interrupt calls the exit callback with 0.
void qvx_abort(int signal);
// Releases the modules and deletes the patches of a run; the list keeps its size.
void cleanup_patches(Globals* globals);

} // namespace qvx_internal

// The body of a part's thread.
void run_part_patch_v2(void* part);
