// What the envelope processor of a channel asks of the analysis.

#include "analysis/EnvelopeStage.h"
#include "analysis/Fft.h"
#include "analysis/Module_Analyseur.h"
#include "framework/ParametresAnalyseur.h"

bool Fft::envNeedSinPeakModels(qvx_internal::EnvelopeStage const* processor) const
{
    return processor != nullptr && processor->replacesPeaks();
}

bool Fft::envDoClassSinusoids(qvx_internal::EnvelopeStage const* processor) const
{
    return processor != nullptr && processor->estimatesRd();
}

bool Fft::needEnvelopeProcessorWithoutTransposition(qvx_internal::EnvelopeStage const* processor) const
{
    // An analysis-only method gives out envelopes as its data: it is the one
    // data output that needs the processor.
    if (mOwner->mAnalysisOnly)
        return true;
    if (mAnalysisDataOutput)
        return false;
    if (mEnvelopeOutput || mSynTransposition)
        return true;
    if (processor)
        return processor->transformsWithoutTransposition();
    // No processor can be made here: what one would ask for, by the texts.
    ParametresAnalyseur const& p = *mParams;
    return !p.envScale.empty() || p.envScaleMode == 3 || !p.envWarp.empty() || !p.glottisRange2.empty() ||
           !p.envGlNew1.empty() || !p.envGlNew2.empty() || !p.envGlNew3.empty();
}

bool Fft::envListRequest() const { return mEnvProc && (mEnvProc->replacesPeaks() || mEnvProc->estimatesRd()); }
