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

#ifdef __cplusplus
}
#endif
