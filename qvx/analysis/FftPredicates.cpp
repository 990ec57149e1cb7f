// What the envelope processor of a channel asks of the analysis. The
// processor itself comes with the envelope stage: until then no analysis
// keeps one, so these answer for its absence, and the set-up refuses a run
// that would need one.

#include "analysis/Fft.h"
#include "framework/ParametresAnalyseur.h"
#include "grelm/QVXError.h"

namespace {

[[noreturn]] void noProcessor()
{
    throw qvx_2_99_94::InternalError("Fft: stage not built yet: EnvelopeProcessor", -1);
}

} // namespace

bool Fft::envNeedSinPeakModels(qvx_internal::EnvelopeProcessor const* processor) const
{
    if (processor == nullptr)
        return false;
    noProcessor();
}

bool Fft::envDoClassSinusoids(qvx_internal::EnvelopeProcessor const* processor) const
{
    if (processor == nullptr)
        return false;
    noProcessor();
}

// Asked before the processor is kept: its settings are those of the
// parameters it would read.
bool Fft::needEnvelopeProcessorWithoutTransposition(qvx_internal::EnvelopeProcessor const*) const
{
    if (mAnalysisDataOutput)
        return false;
    ParametresAnalyseur const& p = *mParams;
    if (p.analysisOnly || mEnvelopeOutput || mSynTransposition)
        return true;
    return !p.envScale.empty() || !p.envScaleSource.empty() || p.glottisFlag || !p.envWarp.empty();
}
