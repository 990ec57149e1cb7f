#pragma once

// The library calls through which the perform routine drives its run. They
// are the plain entries; a test replaces them with a run of known latency
// to check the transport sample by sample.

struct QVX_handleS;

namespace maxqvx {

struct RunCalls {
    int (*getOBufSize)(QVX_handleS*);
    int (*process)(QVX_handleS*, const float*, int);
    int (*getOutput)(QVX_handleS*, float*, int);
    int (*getRequiredSampleFrames)(QVX_handleS*, int);
    int (*getWindowSize)(QVX_handleS*, int);
    int (*getDelay)(QVX_handleS*);
};

// Set before DSP starts; read by the audio thread.
extern RunCalls runCalls;

} // namespace maxqvx
