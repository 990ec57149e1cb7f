#pragma once

// What the host claims about itself beyond the host API. An object learns
// whether it runs inside Ableton Live from the process it is in; this host
// runs as whatever program loaded it, so its claim is asked here instead. Code
// that may run without this host declares the function weak and treats its
// absence as "no".

#ifdef __cplusplus
extern "C" {
#endif

// 1 when the session's settings say the host is Ableton Live, else 0.
short maxhost_isabletonlive(void);

// 1 when the session runs its audio blocks offline: each block as soon as the
// one before is done, paced by no clock, so that an object may wait for its
// own threads (a disk read) within a block and lose nothing; 0 in real time,
// where a block must never wait. An object asks when its DSP is set up; a
// host without this call is taken to run in real time.
short maxhost_isrenderingoffline(void);

#ifdef __cplusplus
}
#endif
