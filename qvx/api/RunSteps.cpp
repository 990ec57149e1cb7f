/*
 * Shared steps behind the interface calls, which drive the first part, measure output from
 * whichever store the run uses, and drop output.
 */
#include "api/RunSteps.h"

#include <algorithm>
#include <limits>

#include "framework/P_handle.h"

namespace qvx_internal {

int runFirstPart(P_handle* run)
{
    PartPatch& part = run->parts.front();
    // One pass always runs, and passes repeat while the status is 1.
    do
        part.run(1);
    while (part.status == 1);
    return part.status;
}

int outputLevel(P_handle* run)
{
    std::int64_t const level = run->dataOutput ? static_cast<std::int64_t>(run->dataQueue.count)
                                               : run->outputBuffer.availableFrames();
    // Counts past the int range are reported as the largest int.
    return static_cast<int>(std::min<std::int64_t>(level, std::numeric_limits<int>::max()));
}

void discardOutput(P_handle* run, int frames)
{
    if (!run->dataOutput) {
        run->outputBuffer.skipData(frames);
        return;
    }
    while (!run->dataQueue.empty())
        run->dataQueue.pop_front();
}

} // namespace qvx_internal
