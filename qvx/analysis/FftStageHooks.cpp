// The stages that later parts of the analysis build: transient
// classification and detection, cross-channel synchronisation, the
// voiced/unvoiced finalisation. Each runs its inactive branch here, which is
// what the default settings need; an active branch throws an InternalError
// naming the stage until it is built, so no run skips a stage silently.

#include "analysis/EnvelopeStage.h"
#include "analysis/Fft.h"
#include "framework/Globals.h"
#include "grelm/QVXError.h"

namespace {

[[noreturn]] void missingStage(char const* stage)
{
    throw qvx_2_99_94::InternalError(std::string("Fft: stage not built yet: ") + stage, -1);
}

} // namespace

Fft::Position Fft::afpFinalizeVUF()
{
    if (mVufOn || vufNeeded() || envDoClassSinusoids(mEnvProc.get()))
        missingStage("afpFinalizeVUF");
    mPos[kVuf] = mPos[kPhaseCopy];
    return mPos[kVuf];
}

float Fft::getVufFromSinuoids2(AnaFrame*, int, double&) { missingStage("getVufFromSinuoids2"); }
