/*
 * Binds the run calls to the library's plain entries, the table the audio thread reads.
 */
#include "RunCalls.h"

#include "api/PlainEntries.h"

namespace maxqvx {

RunCalls runCalls {qvx_getOBufSize, qvx_process_f, qvx_getOutput_f, qvx_getRequiredSampleFrames, qvx_getWindowSize,
                   qvx_getDelay};

} // namespace maxqvx
