#pragma once

// What an object may tell this host about its queue elements beyond the host
// API. Code that may run without this host declares the function weak and
// skips the call in its absence.

#ifdef __cplusplus
extern "C" {
#endif

// Marks a queue element (a t_qelem*) whose routine does nothing but send what
// the object reported, out of its outlets or to the console: it changes
// nothing that a perform routine reads. Offline, where the audio thread
// otherwise stops after each block that queued work for the main thread, a
// session that lets reports wait goes on past blocks that set only such
// elements; they run, in their order, when the blocks stop for anything else.
// Call it before the element is first set.
void maxhost_qelem_reportsonly(void* q);

#ifdef __cplusplus
}
#endif
