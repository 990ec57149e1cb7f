#pragma once

// Groups of options that the builders append to their argument vectors.

#include "api/ArgVector.h"
#include "api/BuilderParams.h"

namespace qvx_2_99_94 {

void addTransientArgs(TransDetectParams const& params, ArgVector& argv);
// Hands out the group's slots in slots (-1 for those it does not use).
void addEnvelopeArgs(MA_EnvelopeParams const& params, MeanEnv_Mode_E mode, bool trueEnvelope, ArgVector& argv,
                     EnvelopeSlots& slots);
void addVufArgs(VufParams const& params, ArgVector& argv);
// "-icps" with "1500" and the channel list; nothing for an empty list or one
// channel. A text longer than capacity is refused with a QVXError of overflowText.
void addICPSArg(ICPSParams const& params, ArgVector& argv, unsigned capacity,
                char const* overflowText = "addICPSArg::interchannel string storage exhausted\n");
// "-M", "-N" with the window and its FFT size, "-oversamp" with the three values (the third at most 64).
void addWindowArgs(int windowSize, int fftOver, ArgVector& argv);
void addOversamplingArgs(OSControlParams const& os, ArgVector& argv);

} // namespace qvx_2_99_94
