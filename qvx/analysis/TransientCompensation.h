#pragma once

// The run's transient compensation by overlap of one input track: for k = 0
// to 23 overlapping frames, the factor c_k by which the energy of a transient
// that k frames share grows, from the largest window of the track's set.
// Built once, by whichever owner (analysis or synthesis) comes first.

struct Globals;

void buildTransientCompensation(Globals& globals, int track);
