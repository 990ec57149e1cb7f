/*
 * Wraps one analysis method as a patch module, which owns the method and deletes it on
 * destruction. connect passes the input's rate and window tables to the method before it connects.
 * run copies the input header into the output, stops early at end of data for the methods that
 * hold no frames, and otherwise calls the method and turns its status into the patch code. A
 * second header, when present, mirrors each output frame.
 */
#include "analysis/Module_Analyseur.h"

#include <exception>

#include "framework/DataFrame.h"
#include "framework/Globals.h"
#include "grelm/LangMessages.h"

namespace {

// A linear scan that is true when type equals any listed value, and false for an empty list.
bool oneOf(int type, std::initializer_list<int> types)
{
    for (int t : types)
        if (t == type)
            return true;
    return false;
}

} // namespace

Module_Analyseur::Module_Analyseur(ParametresAnalyseur* params, Globals* globals, int channel, int track,
                                   ModuleTypesE type)
    : Module(globals, type, 4096, channel, track), mParamName(params->kind.c_str()), mNormalise(params->nsFlag),
      mAnalysisOnly(params->analysisOnly)
{
    mKind = MODULE_BI;
}

Module_Analyseur::~Module_Analyseur() { delete mMethod; }

Module_Analyseur* new_analyseur(ParametresAnalyseur* params, Globals* globals, int channel, int track,
                                ModuleTypesE type)
{
    try {
        return new Module_Analyseur(params, globals, channel, track, type);
    } catch (std::exception const& e) {
        MessageDie(LookupMessage("analyse:modallocerror"), "new_analyseur", e.what());
    }
}

// Maps the method's codes to the patch protocol as follows: skip is 1, loop is 2, sync is 4, end
// of file is -1, and any other code is 0.
int analysisModuleStatus(int methodStatus)
{
    switch (methodStatus) {
    case ISSKIP: return 1;
    case ISLOOP: return 2;
    case ISSYNC: return 4;
    case ISEOF: return -1;
    default: return 0;
    }
}

int Module_Analyseur::run(bool newInput)
{
    DataFrame* out = mOutput;
    // Only a fresh input frame rewrites the output header. On a call without one, the method gets
    // nullptr and keeps working from what it holds.
    if (newInput) {
        static_cast<FrameHeaderBase&>(*out) = *mInput;
        if (out->mHasExt)
            static_cast<FrameHeaderExt&>(*out) = *mInput;
        out->mAmpScale = 1.0f;
        // These methods hold frames back and must see the end to drain them.
        if (out->mEndOfData && !oneOf(mType, {256, 258, 264, 267, 274})) {
            // The method is not called here: the header copy is emptied and the -1 ends this
            // module's output.
            if (mHeaderOut)
                mHeaderOut->mMapTimes.clear();
            return -1;
        }
        out->mCode = mMethod->mCode;
        out->mWriterType = mType;
        out->mEndOfData = false;
        mDisplacement = mInput->mHop2;
        // The listed types keep the output samples they already had; every other type has them
        // zeroed before the method writes.
        if (!oneOf(mType, {256, 257, 260, 264, 267}))
            for (float& v : out->mBD)
                v = 0.0f;
    }
    int const status = mMethod->run_analysis(newInput ? mInput : nullptr, out);
    mFirstRun = false;
    // The header copy follows each output frame, or is emptied once the frame ends the data.
    if (mHeaderOut) {
        if (out->mEndOfData)
            mHeaderOut->mMapTimes.clear();
        else
            *mHeaderOut = *out;
    }
    int const result = analysisModuleStatus(status);
    if (result == -1)
        out->mEndOfData = true;
    return result;
}

// The rate and this track's window tables are set before the method connects, and both headers are
// reserved only after it.
DataFrame* Module_Analyseur::connect(DataFrame* input)
{
    mSampleRate = input->mSampleRate;
    mGlobals->initWindows(mTrack, mSampleRate);
    mMethod->fct_connect(this, input);
    mGlobals->reserveHeader(*mOutput);
    if (mHeaderOut)
        mGlobals->reserveHeader(*mHeaderOut);
    Module::connect(input);
    return mOutput;
}

// Normalisation is reported as on only when analysis-only mode and the normalise flag are both
// set.
void Module_Analyseur::print()
{
    mMethod->fct_print(this);
    ComplexParamMess(LookupMessage("analyse:specnorm"),
                     LookupMessage(mAnalysisOnly && mNormalise ? "general:on" : "general:off"));
}

void Module_Analyseur::reset()
{
    mFirstRun = true;
    if (mMethod)
        mMethod->reset();
}

char const* version_analyse() { return "analyse 2.99.94"; }
