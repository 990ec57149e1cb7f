// The module's side of shape invariance: which search it runs, and the
// current frame with the channel's memories handed to the stage.

#include "synthesis/Module_Synthese.h"

// True when shape invariance is on and the overlap method is 1, or the method is 2 with a nonzero
// transposition mode.
bool Module_Synthese::shapePeakBased() const
{
    return mShapeInv != 0 && (mShapeOverlapMethod == 1 || (mShapeOverlapMethod == 2 && mTransMode != 0));
}

// Groups the channel's phase, working phase, last sinusoid spectrum, its bin and mapping state for
// the stage.
ShapeInvariance::Memories Module_Synthese::shapeMemories()
{
    return {mvLastSinPhase, mvPhaseWork, mvLastSinCplx, mLastSinBin, mMappedSin};
}

// Requires the extended header. The unnamed arguments are ignored, and the search flag is passed
// through.
bool Module_Synthese::getShapeInvDelay(int win, double nominal, bool transient, long long, double, bool search)
{
    DataFrame& in = *mCurrentInput;
    if (!in.mHasExt)
        in.throwError("Module_Synthese::prepareShapeInvariant", "cannot retrieve extended header info\n");
    return mShapeInvariance.search(
        ShapeInvariance::searchFrame(in, win, nominal, transient, getLastSinBin(in), shapeMemories()), search);
}

// Like getShapeInvDelay, but it also hands the decode context and the run's shared
// shape-invariance state to the stage, and returns the stage's result.
double Module_Synthese::prepareShapeInvariant(int win, double nominal, bool transient, long long, double)
{
    DataFrame& in = *mCurrentInput;
    if (!in.mHasExt)
        in.throwError("Module_Synthese::prepareShapeInvariant", "cannot retrieve extended header info\n");
    SynthDecodeContext decode = decodeContext();
    return mShapeInvariance.prepare(in, win, nominal, transient, getLastSinBin(in), shapeMemories(), decode,
                                    mGlobals->shapeInvState);
}

char const* version_prepare_shapeinvariant() { return "prepare-shapeinvariant 1.0"; }
