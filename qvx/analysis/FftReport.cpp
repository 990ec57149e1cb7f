// The analysis method's settings report, one catalogue line per setting.

#include <cmath>
#include <limits>

#include "analysis/EnvelopeStage.h"
#include "analysis/Fft.h"
#include "analysis/Module_Analyseur.h"
#include "analysis/VoicedRemix.h"
#include "framework/Globals.h"
#include "grelm/LangMessages.h"
#include "grelm/QVXError.h"

void Fft::fct_print(Module_Analyseur*)
{
    Globals const& g = *globals();
    int const tr = track();
    ComplexMessage("\n%s\n", LookupMessage(mTEnvReport ? "analyse-fft:moduletype_tenv" : "analyse-fft:moduletype"));
    char const* windowName =
        g.windows[tr].empty() ? g.analyseur[tr].windowName.c_str() : g.windows[tr].back().name();
    ComplexParamMess(LookupMessage("window:windowtype"), windowName);
    ComplexParamMess(LookupMessage("analyse-fft:fftsize"), mFftSize);
    ComplexParamMess(LookupMessage("analyse-fft:nchans"), mFftSize / 2 + 1);
    ComplexParamMess(LookupMessage("analyse-fft:specdef"), static_cast<double>(mBinWidth));
    ComplexParamMess(LookupMessage("analyse-fft:specres"), static_cast<double>(mMainLobeWidth * mBinWidth));
    if (g.parametres.transpositionGiven && mTranspositionMode != 0) {
        ComplexParamMess(LookupMessage("analyse-fft:vu_peaksl_num_slopes"), mSlopeCount);
        ComplexParamMess(LookupMessage("analyse-fft:vu_peaksl_max_slope"), mMaxSlope);
    }
    ComplexParamMess(LookupMessage("analyse-fft:transientmode"),
                     LookupMessage(mPreserveTransients ? "analyse-fft:preservetrans"
                                   : mDetectTransients ? "analyse-fft:detecttrans"
                                                       : "general:off"));
    if (mDetectTransients)
        ComplexParamMess("detection algorithm : %d \n", mDetectAlgorithm);
    if (g.channels > 1) {
        ComplexParamMess(LookupMessage("analyse-fft:icps_state"), onOffText(mIcpsFreq > 0.0));
        if (mIcpsFreq > 0.0) {
            ComplexParamMess(LookupMessage("analyse-fft:icps_freq"), mIcpsFreq);
            printIcpsChannels(mIcpsChannels);
        }
    }
    bool const mixing = mSinMix.mValid;
    if (mixing)
        printVoicedRemix(mSinMix, mNoiseMix, mMixBelowVuf, mMixBelowHarmonic, mUseResidual, mSlopeCount, mMaxSlope);
    ComplexParamMess(LookupMessage("analyse-fft:vufon_off"), onOffText(mVufOn));
    if (mVufOn || mixing || mShapeInvariance || mFurtherVuf[0] || mFurtherVuf[1]) {
        printParameterHandler("analyse-fft:vu_noiserrlev", "analyse-fft:vu_noiserrlev2", mNoiseErrLevel);
        if (mHasErrFade)
            printParameterHandler("analyse-fft:vu_noiserrlev_fade", "analyse-fft:vu_noiserrlev_fade2", mNoiseErrFade);
        ComplexParamMess(LookupMessage("analyse-fft:vu_nband"), static_cast<double>(mVufBands));
        ComplexParamMess(LookupMessage("analyse-fft:vu_rth"), static_cast<double>(mVufRatioThreshold));
        ComplexParamMess(LookupMessage("analyse-fft:vu_rthpars"), static_cast<double>(mVufRatioParams[0]),
                         static_cast<double>(mVufRatioParams[1]));
        static char const* const demod[] = {"general:off", "analyse-fft:freq_demod", "analyse-fft:amp_demod",
                                            "analyse-fft:all_demod"};
        if (mDemodMode >= 0 && mDemodMode <= 3)
            ComplexParamMess(LookupMessage("analyse-fft:vu_demod"), LookupMessage(demod[mDemodMode]));
    }
    if (mEnvRequest || mEnvProc != nullptr) {
        if (mEnvProc && mEnvProc->replacesPeaks())
            ComplexParamMess(LookupMessage("analyse-fft:peakreplacelim"), static_cast<double>(mPeakProc->mReplaceLevel));
        if (mEnvProc && mEnvProc->trueEnvelope()) {
            mEnvProc->printTrueEnvelope(*this);
        } else if (!mEnvOrder.mValid) {
            ComplexParamMess(LookupMessage("analyse-fft:lpcorder"), "off");
        } else if (mEnvOrder.mText.empty()) {
            char value[32];
            std::snprintf(value, sizeof value, "%.0f", mEnvOrder.mConstant);
            ComplexParamMess(LookupMessage("analyse-fft:lpcorder"), value);
        } else {
            ComplexParamMess(LookupMessage("analyse-fft:lpcorder"), mEnvOrder.mText.c_str());
        }
        if (mEnvProc)
            mEnvProc->print();
    }
    ComplexParamMess(LookupMessage("analyse-fft:analdatatype"), getCodeName(static_cast<CodeE>(mCode)));
}
