/*
 * The last sinusoid bin is the cut-off over the bin width plus a half, rounded and capped at the
 * last complex-info index; a frame without an extended header throws.
 */
#include "synthesis/LastSinBin.h"

#include <algorithm>
#include <cmath>

#include "framework/DataFrame.h"

int lastSinBin(DataFrame const& in, double binWidth, bool widenToPeaks)
{
    if (!in.mHasExt)
        in.throwError("Module_Synthese::getLastSinBin", "cannot retrieve extended header info\n");
    int const cap = in.mInfoCplx.size() - 1;
    int b = std::min(static_cast<int>(std::nearbyint(in.mVuf / binWidth + 0.5)), cap);
    if (widenToPeaks && b > 0)
        b = std::max(b, std::min(in.mExtI, cap));
    return b;
}
