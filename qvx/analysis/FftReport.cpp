// The analysis method's settings report, one catalogue line per setting.

#include <cmath>
#include <cstdio>
#include <limits>

#include "analysis/EnvelopeStage.h"
#include "analysis/Fft.h"
#include "analysis/Module_Analyseur.h"
#include "analysis/RunSlots.h"
#include "analysis/VoicedRemix.h"
#include "framework/Globals.h"
#include "grelm/BreakPointDesc.h"
#include "grelm/ErrorFunctions.h"
#include "grelm/LangMessages.h"
#include "grelm/QVXError.h"

namespace {

// A handler that is not set prints under offKey with "off".
void printHandlerOrOff(char const* key, char const* key2, char const* offKey, ParameterHandler<false> const& h)
{
    // A valid handler prints under its two keys; otherwise offKey's text is printed with the off
    // word.
    if (h.mValid)
        printParameterHandler(key, key2, h);
    else
        ComplexParamMess(LookupMessage(offKey), onOffText(false));
}

// A minimum level that is not set reads 0.
void printMinimumLevel(char const* key, char const* key2, ParameterHandler<false> const& h)
{
    // Unlike printHandlerOrOff, an unset level prints under the same key it would use when set.
    if (h.mValid)
        printParameterHandler(key, key2, h);
    else
        ComplexParamMess(LookupMessage(key), 0.0);
}

} // namespace

// The transient detector's parameters, as seen by the frame analysis of this track, printed in a
// fixed order.
void Fft::printTransientSettings(Globals const& g, int track) const
{
    TransientDetector const& td = mTransient;
    TransientDetector::Params const& q = td.params();
    double const bin = mBinWidth;
    double const windowLength = g.maxWindowSize[track];
    ComplexParamMess(LookupMessage("analyse-fft:trpars"));
    // The band entropy factor is shown both as it is and in Hz: factor × main-lobe width in bins ×
    // bin width.
    ComplexParamMess(LookupMessage("analyse-fft:trbandent"), static_cast<double>(q.bandEntropyFactor),
                     q.bandEntropyFactor * mMainLobeWidth * bin);
    ComplexParamMess(LookupMessage("analyse-fft:bandwsing"), static_cast<double>(mMainLobeWidth));
    ComplexParamMess(LookupMessage("analyse-fft:histnumbands"), td.histBandCount());
    // The confidence is turned into a number of sigmas by its square root; the printed figure is 1
    // − f_erf(sigmas/√2), shown next to the sigmas.
    float const sigmas = std::sqrt(q.confidence);
    ComplexParamMess(LookupMessage("analyse-fft:trconfidence"), 1.0 - f_erf(sigmas * 0.70710677f),
                     static_cast<double>(sigmas));
    ComplexParamMess(LookupMessage("analyse-fft:trthreshfac"), static_cast<double>(q.threshFactor));
    ComplexParamMess(LookupMessage("analyse-fft:trevalstrength"), q.evalStrength);
    // When the high band bin is not above the low one, the upper limit shows half the sample rate
    // instead.
    ComplexParamMess(LookupMessage("analyse-fft:tdbandlimits"), td.bandLowBin() * bin,
                     td.bandLowBin() < td.bandHighBin() ? td.bandHighBin() * bin : mSampleRate / 2);
    ComplexParamMess(LookupMessage("analyse-fft:minmaxfactor"), static_cast<double>(q.minMaxFactor));
    printMinimumLevel("analyse-fft:tdminamplevel", "analyse-fft:tdminamplevel2", q.minAmpLevel);
    printMinimumLevel("analyse-fft:tdminrellev", "analyse-fft:tdminrellev2", q.minRelLevel);
    ComplexParamMess(LookupMessage("analyse-fft:tdminoffset"), static_cast<double>(q.minOffset));
    auto const slots = runSlots(g);
    // The keep time is only shown when it is non-negative and a minimum offset exists or a minimum
    // level is active at the run's start.
    if (q.maxKeepTime >= 0.0 &&
        (q.minOffset > 0.0f || startsActive(q.minAmpLevel, slots) || startsActive(q.minRelLevel, slots)))
        ComplexParamMess(LookupMessage("analyse-fft:tdmaxkeeptime"), q.maxKeepTime);
    ComplexParamMess(LookupMessage("analyse-fft:tdevalexp"), static_cast<double>(q.evalExponent));
    // These three times are kept as fractions of the track's longest window, so they are scaled by
    // that window's size in samples.
    ComplexParamMess(LookupMessage("analyse-fft:avtranstime"), td.avTransTime() * windowLength);
    ComplexParamMess(LookupMessage("analyse-fft:acttime"), td.actTime() * windowLength);
    ComplexParamMess(LookupMessage("analyse-fft:histtime"), td.histTime() * windowLength);
    ComplexParamMess(LookupMessage("analyse-fft:harmtrbands"), onOffText(td.harmBandCount() != 0));
    // The harmonic details depend on the partial count, while the on/off line above depends on the
    // detector's harmonic band count.
    if (q.harmPartials != 0) {
        ComplexParamMess(LookupMessage("analyse-fft:harmcovercrit"),
                         q.harmCoverCriterion != 0 ? "energy coverage" : "bin coverage");
        ComplexParamMess(LookupMessage("analyse-fft:harmtrbands_numparts"), q.harmPartials);
        ComplexParamMess(LookupMessage("analyse-fft:harmtrbands_bw"), static_cast<double>(q.harmFurther));
        ComplexParamMess(LookupMessage("analyse-fft:harmtrthreshfac"), static_cast<double>(q.harmThreshFactor));
        ComplexParamMess(LookupMessage("analyse-fft:harmtrcoverlimit"), static_cast<double>(q.harmCoverLimit));
    }
    // The amplitude factor always prints when transients are preserved; relaxation, its target and
    // click length print only when set or positive.
    if (mPreserveTransients) {
        PeakProcessor const& peaks = *mPeakProc;
        printParameterHandler("analyse-fft:trampfac", "analyse-fft:trampfac2", peaks.transientAmpFactor());
        if (peaks.relaxation().mValid)
            printParameterHandler("analyse-fft:trrelax", "analyse-fft:trrelax2", peaks.relaxation());
        if (peaks.relaxationTarget().mValid)
            printParameterHandler("analyse-fft:trrelaxto", "analyse-fft:trrelaxto2", peaks.relaxationTarget());
        if (q.clickLength > 0.0f)
            ComplexParamMess(LookupMessage("analyse-fft:trclicklen"), static_cast<double>(q.clickLength));
    }
    // This line uses a raw format string instead of a catalogue message.
    ComplexParamMess("detection algorithm : %d \n", q.algorithm);
}

// The smoothing of the voiced/unvoiced limit: -4 (estimate and smooth) when
// no limit was given, the given value when it asks for estimation, off when
// it fixes the limit.
namespace {

// A channel outside the curve map falls back to slot 0. An unread curve prints nothing. The
// curve's value at time 0 decides the output: 0 or more turns smoothing off, while a negative
// value such as -2 prints as the smoothing factor.
void printVufSmoothing(Globals const& g, int track, int channel)
{
    MBPF const& curves = g.vufCurves[track];
    if (g.canal[track].vufText.empty()) {
        ComplexParamMess(LookupMessage("analyse-fft:vu_smoothf"), -4.0);
        return;
    }
    int const slot = channel < curves.mChannelMap.size() ? curves.mChannelMap[channel] : 0;
    // The input reads its curve when it is built; before that nothing is known.
    if (slot >= curves.mTimes.size() || curves.mTimes[slot].empty())
        return;
    double const value = curves.getVal(slot, 0.0);
    if (value >= 0.0)
        ComplexParamMess(LookupMessage("analyse-fft:vu_smooth"), onOffText(false));
    else
        ComplexParamMess(LookupMessage("analyse-fft:vu_smoothf"), value);
}

} // namespace

// The error level, the low-partial and forcing limits, band lobes, ratio thresholds and
// demodulation come from the classifier, the estimator and the demodulator.
void Fft::printVoicedUnvoicedSettings(Globals const& g, int track) const
{
    SinusoidClassifier::Params const& classification = mSinusoids.params();
    printParameterHandler("analyse-fft:vu_noiserrlev", "analyse-fft:vu_noiserrlev2", classification.errorLevel);
    if (classification.hasErrorFade)
        printParameterHandler("analyse-fft:vu_noiserrlev_fade", "analyse-fft:vu_noiserrlev_fade2",
                              classification.errorFade);
    printHandlerOrOff("analyse-fft:vu_lowsinparlim", "analyse-fft:vu_lowsinparlim2", "analyse-fft:vu_lowsinparlim_str",
                      mVufEstimator.params().lowSinPartLimit);
    printHandlerOrOff("analyse-fft:vu_sinpartforce", "analyse-fft:vu_sinpartforce2", "analyse-fft:vu_sinpartforce_str",
                      mVufEstimator.params().sinPartForce);
    ComplexParamMess(LookupMessage("analyse-fft:vu_nband"), static_cast<double>(mVufEstimator.params().bandLobes));
    printVufSmoothing(g, track, mChannel);
    ComplexParamMess(LookupMessage("analyse-fft:vu_rth"), static_cast<double>(mVufEstimator.params().ratioThreshold));
    ComplexParamMess(LookupMessage("analyse-fft:vu_rthpars"), static_cast<double>(mVufEstimator.params().ratioLow),
                     static_cast<double>(mVufEstimator.params().ratioHigh));
    // The demodulation mode indexes this table; a mode outside 0 to 3 prints nothing.
    static char const* const demod[] = {"general:off", "analyse-fft:freq_demod", "analyse-fft:amp_demod",
                                        "analyse-fft:all_demod"};
    int const demodMode = mDemodulation.params().mode;
    if (demodMode >= 0 && demodMode <= 3)
        ComplexParamMess(LookupMessage("analyse-fft:vu_demod"), LookupMessage(demod[demodMode]));
    // The rescale constants are fixed by the envelope stage and only printed when voiced/unvoiced
    // work is on and an envelope processor exists.
    if (mVufOn && mEnvProc) {
        ComplexParamMess(LookupMessage("analyse-fft:voi_rescalefac"),
                         static_cast<double>(qvx_internal::EnvelopeStage::kVoicedRescaleFactor));
        ComplexParamMess(LookupMessage("analyse-fft:voi_rescalefacthresh"),
                         static_cast<double>(qvx_internal::EnvelopeStage::kVoicedRescaleThreshold));
    }
}

// The full method report: window, FFT sizes, transposition, transients, channel locking, remix,
// voiced/unvoiced, envelope and data type, in that order.
void Fft::fct_print(Module_Analyseur*)
{
    Globals& g = *globals();
    int const tr = track();
    ComplexMessage("\n%s\n", LookupMessage(mTEnvReport ? "analyse-fft:moduletype_tenv" : "analyse-fft:moduletype"));
    // The name of the track's last window is used when there is one, otherwise the analyser's
    // configured window name.
    char const* windowName =
        g.windows[tr].empty() ? g.analyseur[tr].windowName.c_str() : g.windows[tr].back().name();
    ComplexParamMess(LookupMessage("window:windowtype"), windowName);
    ComplexParamMess(LookupMessage("analyse-fft:fftsize"), mFftSize);
    // A real FFT of size N gives N/2+1 channels, for example 2048 giving 1025.
    ComplexParamMess(LookupMessage("analyse-fft:nchans"), mFftSize / 2 + 1);
    ComplexParamMess(LookupMessage("analyse-fft:specdef"), static_cast<double>(mBinWidth));
    // The resolution is the main-lobe width in bins times the bin width, in Hz.
    ComplexParamMess(LookupMessage("analyse-fft:specres"), static_cast<double>(mMainLobeWidth * mBinWidth));
    if (g.parametres.transpositionGiven && mTranspositionMode != 0) {
        Print_Transposition_Params(static_cast<TranspositionModeE>(mTranspositionMode), &g.breakPointDesc);
        ComplexParamMess(LookupMessage("analyse-fft:vu_peaksl_num_slopes"), mPeakStage.params().estimatorSlopes);
        ComplexParamMess(LookupMessage("analyse-fft:vu_peaksl_max_slope"), mPeakStage.params().estimatorMaxSlope);
    }
    // Preserving transients is reported before detecting them, because preservation implies
    // detection.
    ComplexParamMess(LookupMessage("analyse-fft:transientmode"),
                     LookupMessage(mPreserveTransients ? "analyse-fft:preservetrans"
                                   : mDetectTransients ? "analyse-fft:detecttrans"
                                                       : "general:off"));
    if (mDetectTransients)
        printTransientSettings(g, tr);
    // Channel locking is only reported with more than one channel, and is on when its maximum
    // frequency is positive.
    if (g.channels > 1) {
        ChannelPeakLocking::Params const& icps = mChannelLocking.params();
        ComplexParamMess(LookupMessage("analyse-fft:icps_state"), onOffText(icps.maxFrequency > 0.0));
        if (icps.maxFrequency > 0.0) {
            ComplexParamMess(LookupMessage("analyse-fft:icps_freq"), icps.maxFrequency);
            printIcpsChannels(icps.channels);
        }
    }
    bool const mixing = mPeakStage.mixing();
    if (mixing)
        mPeakStage.printRemix();
    ComplexParamMess(LookupMessage("analyse-fft:vufon_off"), onOffText(mVufOn));
    // These settings print whenever any stage uses the voiced/unvoiced analysis, not only when it
    // is switched on.
    if (mVufOn || mixing || mShapeInvariance || mFurtherVuf[0] || mFurtherVuf[1])
        printVoicedUnvoicedSettings(g, tr);
    ComplexParamMess(LookupMessage("analyse-fft:keepenv"), onOffText(g.envTranspositionGiven));
    // The true-envelope report takes precedence; otherwise the LPC order prints as off, as a
    // constant, or as its text.
    if (g.envTranspositionGiven || mEnvRequest || mEnvProc != nullptr) {
        if (mEnvProc && mEnvProc->replacesPeaks())
            ComplexParamMess(LookupMessage("analyse-fft:peakreplacelim"), static_cast<double>(mPeakProc->replacement().level));
        if (mEnvProc && mEnvProc->trueEnvelope()) {
            printTEnvInfo();
        } else if (!mEnvOrder.mValid) {
            ComplexParamMess(LookupMessage("analyse-fft:lpcorder"), "off");
        } else if (mEnvOrder.mText.empty()) {
            // The constant is printed with no decimals, so %.0f rounds 12.6 to 13.
            char value[32];
            std::snprintf(value, sizeof value, "%.0f", mEnvOrder.mConstant);
            ComplexParamMess(LookupMessage("analyse-fft:lpcorder"), value);
        } else {
            ComplexParamMess(LookupMessage("analyse-fft:lpcorder"), mEnvOrder.mText.c_str());
        }
        if (mEnvProc)
            mEnvProc->print();
    }
    // The data type closes the report, named from the full code value.
    ComplexParamMess(LookupMessage("analyse-fft:analdatatype"), getCodeName(static_cast<CodeE>(mCode)));
}
