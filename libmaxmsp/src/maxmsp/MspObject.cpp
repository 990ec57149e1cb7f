/*
 * Picks the channel limit from the running host version, and rejects processor channel counts
 * above it before any inlet or outlet is made.
 */
#include "maxmsp/MspObject.h"

namespace maxmsp {

unsigned int GetChannelLimit() noexcept
{
    return IsRunningInMax8OrHigher() ? 8192u : 250u;
}

void CheckChannelLimits(unsigned int numInputs, unsigned int numOutputs)
{
    unsigned int const limit = GetChannelLimit();
    // A count equal to the limit passes; 8193 inputs under the 8192 limit throws.
    if (numInputs > limit)
        KVX_THROW("too many input channels : " + kvx::String(numInputs));
    if (numOutputs > limit)
        KVX_THROW("too many output channels : " + kvx::String(numOutputs));
}

} // namespace maxmsp
