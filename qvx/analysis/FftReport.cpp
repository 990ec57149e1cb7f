// The analysis method's settings report, one catalogue line per setting.

#include <cmath>
#include <limits>

#include "analysis/Fft.h"
#include "analysis/Module_Analyseur.h"
#include "framework/Globals.h"
#include "grelm/LangMessages.h"
#include "grelm/QVXError.h"

namespace {

char const* onOff(bool on) { return LookupMessage(on ? "general:on" : "general:off"); }

// A constant prints under its key; a varying handler under the key with
// the suffix 2, with its range.
void printHandler(char const* key, char const* key2, ParameterHandler<false> const& h)
{
    if (h.mSlot < 0 && h.mTimes.size() <= 1) {
        ComplexParamMess(LookupMessage(key), static_cast<double>(h.mValues.size() ? h.mValues[0] : h.mConstant));
        return;
    }
    double lo = std::numeric_limits<double>::infinity(), hi = -lo;
    for (int i = 0; i < h.mValues.size(); ++i) {
        lo = std::min(lo, static_cast<double>(h.mValues[i]));
        hi = std::max(hi, static_cast<double>(h.mValues[i]));
    }
    if (h.mValues.size() == 0) {
        lo = -std::numeric_limits<double>::infinity();
        hi = std::numeric_limits<double>::infinity();
    }
    ComplexParamMess(LookupMessage(key2), lo, hi);
}

} // namespace

void Fft::printTEnvInfo()
{
    throw qvx_2_99_94::InternalError("Fft: stage not built yet: TrueEnvData", -1);
}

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
        ComplexParamMess(LookupMessage("analyse-fft:icps_state"), onOff(mIcpsFreq > 0.0));
        if (mIcpsFreq > 0.0) {
            ComplexParamMess(LookupMessage("analyse-fft:icps_freq"), mIcpsFreq);
            std::string list;
            for (int i = 0; i < mIcpsChannels.size(); ++i) {
                char item[32];
                std::snprintf(item, sizeof item, i == 0 ? " %d" : ", %d", mIcpsChannels[i]);
                list += item;
            }
            ComplexParamMess(LookupMessage("analyse-fft:icps_chan"), list.c_str());
        }
    }
    bool const mixing = mSinMix.mValid;
    if (mixing) {
        printHandler("analyse-fft:vu_sinmix", "analyse-fft:vu_sinmix2", mSinMix);
        printHandler("analyse-fft:vu_noimix", "analyse-fft:vu_noimix2", mNoiseMix);
        ComplexParamMess(LookupMessage("analyse-fft:vu_mix_below_vuf"), onOff(mMixBelowVuf));
        if (mMixBelowHarmonic != 0.0f) {
            char n[32];
            std::snprintf(n, sizeof n, "(n=%.2f)", mMixBelowHarmonic);
            ComplexParamMess(LookupMessage("analyse-fft:vu_mix_below_nf0"), onOff(true), n);
        } else {
            ComplexParamMess(LookupMessage("analyse-fft:vu_mix_below_nf0"), onOff(false), "");
        }
        ComplexParamMess(LookupMessage("analyse-fft:vu_mix_use_residual"), onOff(mUseResidual));
        if (mUseResidual) {
            ComplexParamMess(LookupMessage("analyse-fft:vu_peaksl_num_slopes"), mSlopeCount);
            ComplexParamMess(LookupMessage("analyse-fft:vu_peaksl_max_slope"), mMaxSlope);
        }
    }
    ComplexParamMess(LookupMessage("analyse-fft:vufon_off"), onOff(mVufOn));
    if (mVufOn || mixing || mShapeInvariance || mFurtherVuf[0] || mFurtherVuf[1]) {
        printHandler("analyse-fft:vu_noiserrlev", "analyse-fft:vu_noiserrlev2", mNoiseErrLevel);
        if (mHasErrFade)
            printHandler("analyse-fft:vu_noiserrlev_fade", "analyse-fft:vu_noiserrlev_fade2", mNoiseErrFade);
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
        if (!mEnvOrder.mValid)
            ComplexParamMess(LookupMessage("analyse-fft:lpcorder"), "off");
        else if (mEnvOrder.mText.empty()) {
            char value[32];
            std::snprintf(value, sizeof value, "%.0f", mEnvOrder.mConstant);
            ComplexParamMess(LookupMessage("analyse-fft:lpcorder"), value);
        } else {
            ComplexParamMess(LookupMessage("analyse-fft:lpcorder"), mEnvOrder.mText.c_str());
        }
    }
    ComplexParamMess(LookupMessage("analyse-fft:analdatatype"), getCodeName(static_cast<CodeE>(mCode)));
}
