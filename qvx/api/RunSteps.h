#pragma once

// Steps the interface's calls share: advancing the run's first part, the
// output level and dropping output.

struct P_handle;

namespace qvx_internal {

// Runs the first part pass by pass while it reports pending work; its status.
int runFirstPart(P_handle* run);
// Frames ready (sample output) or items queued (data output).
int outputLevel(P_handle* run);
// Drops up to frames frames of sample output, or every queued item.
void discardOutput(P_handle* run, int frames);

} // namespace qvx_internal
