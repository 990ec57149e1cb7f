/*
 * Keeps the installed stage factory in an atomic; makeEnvelopeStage builds stages through it, or
 * returns null before one is installed.
 */
#include "analysis/EnvelopeStage.h"

#include <atomic>

namespace qvx_internal {

namespace {

std::atomic<EnvelopeStageFactory> gFactory{nullptr};

} // namespace

void setEnvelopeStageFactory(EnvelopeStageFactory factory) { gFactory.store(factory); }

std::unique_ptr<EnvelopeStage> makeEnvelopeStage(Globals* globals, int channel, int analysisIndex)
{
    EnvelopeStageFactory const factory = gFactory.load();
    if (!factory)
        return nullptr;
    return factory(globals, channel, analysisIndex);
}

} // namespace qvx_internal
