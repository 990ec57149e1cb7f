// The module's side of the shape-invariance delay search: which search it
// runs, and the current frame with the channel's memories handed to it.

#include "synthesis/Module_Synthese.h"

bool Module_Synthese::shapePeakBased() const
{
    return mShapeInv != 0 && (mShapeOverlapMethod == 1 || (mShapeOverlapMethod == 2 && mTransMode != 0));
}

bool Module_Synthese::getShapeInvDelay(int win, double nominal, bool transient, long long, double, bool search)
{
    DataFrame& in = *mCurrentInput;
    if (!in.mHasExt)
        in.throwError("Module_Synthese::prepareShapeInvariant", "cannot retrieve extended header info\n");
    mvAltAnaPhase.clear();
    FloatVector const& synthesisPhase = mvPhaseWork.empty() ? mvLastSinPhase : mvPhaseWork;
    return mShapeSearch.search(
        {in, win, nominal, transient, getLastSinBin(in), synthesisPhase, mvLastSinCplx, mMappedSin}, search);
}
